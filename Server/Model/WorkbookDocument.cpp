#include "Server/Model/WorkbookDocument.h"

#include "Server/Formula/FormulaError.h"
#include "Server/Formula/Parser.h"
#include "Server/Workbook/CellText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace wbs {
namespace {

bool SameNameIgnoringCase(std::string_view aLeft, std::string_view aRight)
{
    return std::ranges::equal(aLeft, aRight, [](char aFirst, char aSecond) {
        return std::tolower(static_cast<unsigned char>(aFirst)) == std::tolower(static_cast<unsigned char>(aSecond));
    });
}

// A constant as the formula bar shows it: numbers to 15 significant digits, minus zero as 0.
std::string ConstantText(const CellValue& aValue)
{
    if (const double* number = std::get_if<double>(&aValue)) {
        if (*number == 0)
            return "0";
        char buffer[32];
        const int length = std::snprintf(buffer, sizeof buffer, "%.15G", *number);
        return std::string(buffer, static_cast<std::size_t>(std::max(length, 0)));
    }
    return DisplayText(aValue);
}

bool NeedsCalculation(const CellValue& aCached)
{
    const std::string* text = std::get_if<std::string>(&aCached);
    return std::holds_alternative<std::monostate>(aCached) || (text && text->empty());
}

} // namespace

WorkbookDocument::WorkbookDocument(std::string aName) : mName(std::move(aName))
{
    mData.AddSheet("Sheet1");
}

WorkbookDocument::WorkbookDocument(WorkbookData aData, std::string aName) : mData(std::move(aData)), mName(std::move(aName))
{
    if (mData.fonts.empty())
        mData.fonts.push_back(Font{});
    if (mData.formats.empty())
        mData.formats.push_back(CellFormat{});
    if (mData.formulas.Count() > 0)
        LoadIntoEngine();
}

// Formulas keep the results the file cached; those it stored none for are calculated now. Files
// of other programs (python3-xlwt) mark "no result" with the empty-text result, so an empty text
// is calculated too: a formula whose result really is "" gets it again. A formula the front end
// refuses keeps its cached value as a constant would. The engine needs nothing of the constants:
// it reads them from the store.
void WorkbookDocument::LoadIntoEngine()
{
    std::vector<std::string> names;
    for (const SheetData& sheet : mData.sheets)
        names.push_back(sheet.name);
    const formula::ParseContext context{&names};
    mData.formulas.ForEach([&](FormulaId, const StoredFormula& aFormula) {
        try {
            if (aFormula.tree)
                mEngine.LoadFormula(aFormula.sheet, aFormula.cell, *aFormula.tree, NeedsCalculation(aFormula.result));
            else
                mEngine.LoadFormula(aFormula.sheet, aFormula.cell, formula::ParseFormula(aFormula.text, context),
                                    NeedsCalculation(aFormula.result));
        } catch (const formula::FormulaError&) {
            // Kept as the file had it; saved back as it was read.
        }
    });
}

void WorkbookDocument::SetFile(std::string aFullName, std::string aName)
{
    mFullName = std::move(aFullName);
    mName = std::move(aName);
}

std::uint32_t WorkbookDocument::SheetCount() const
{
    return static_cast<std::uint32_t>(mData.sheets.size());
}

const std::string& WorkbookDocument::SheetName(std::uint32_t aSheet) const
{
    return Sheet(aSheet).name;
}

std::optional<std::uint32_t> WorkbookDocument::FindSheet(std::string_view aName) const
{
    for (std::uint32_t sheet = 0; sheet < mData.sheets.size(); ++sheet)
        if (SameNameIgnoringCase(mData.sheets[sheet].name, aName))
            return sheet;
    return std::nullopt;
}

SheetData& WorkbookDocument::Sheet(std::uint32_t aSheet)
{
    return mData.sheets.at(aSheet);
}

const SheetData& WorkbookDocument::Sheet(std::uint32_t aSheet) const
{
    return mData.sheets.at(aSheet);
}

void WorkbookDocument::Recalculate()
{
    mEngine.Calculate();
}

CellValue WorkbookDocument::Value(std::uint32_t aSheet, CellAddress aCell)
{
    Recalculate();
    return ToValue(mData.ValueAt(aSheet, aCell));
}

void WorkbookDocument::VisitValues(std::uint32_t aSheet, const CellArea& anArea,
                                   const std::function<void(CellAddress, const CellValueView&)>& aVisit)
{
    Recalculate();
    Sheet(aSheet).cells.VisitByRows(anArea, [&](CellAddress anAddress, const StoredCell& aCell) {
        aVisit(anAddress, mData.ValueOf(aCell));
    });
}

std::optional<CellArea> WorkbookDocument::UsedArea(std::uint32_t aSheet) const
{
    return Sheet(aSheet).cells.UsedArea();
}

std::string WorkbookDocument::Formula(std::uint32_t aSheet, CellAddress aCell) const
{
    const StoredCell* cell = Sheet(aSheet).cells.Find(aCell);
    if (!cell)
        return {};
    if (cell->kind == CellKind::Formula)
        return mData.formulas[cell->FormulaIndex()].text;
    return ConstantText(ToValue(mData.ValueOf(*cell)));
}

formula::AcceptedFormula WorkbookDocument::Accept(std::string_view aFormula) const
{
    std::vector<std::string> names;
    for (const SheetData& sheet : mData.sheets)
        names.push_back(sheet.name);
    return formula::AcceptFormula(aFormula, formula::ParseContext{&names});
}

void WorkbookDocument::EnterFormula(std::uint32_t aSheet, CellAddress aCell, const formula::AcceptedFormula& aFormula)
{
    mData.SetFormula(aSheet, aCell, aFormula.text); // the cell keeps its format
    mSaved = false;
    mEngine.SetFormula(aSheet, aCell, aFormula.tree);
}

void WorkbookDocument::Enter(std::uint32_t aSheet, CellAddress aCell, const CellInput& anInput)
{
    if (!anInput.formula.empty())
        return EnterFormula(aSheet, aCell, Accept(anInput.formula));
    mSaved = false;
    mData.SetValue(aSheet, aCell, anInput.value); // an empty cell without a format is not kept
    mEngine.SetConstant(aSheet, aCell);
}

const CellFormat& WorkbookDocument::FormatNumbered(std::uint32_t aFormat) const
{
    return aFormat < mData.formats.size() ? mData.formats[aFormat] : mData.formats.front();
}

const Font& WorkbookDocument::FontOfFormat(const CellFormat& aFormat) const
{
    return aFormat.font < mData.fonts.size() ? mData.fonts[aFormat.font] : mData.fonts.front();
}

const CellFormat& WorkbookDocument::FormatOf(std::uint32_t aSheet, CellAddress aCell) const
{
    const StoredCell* cell = Sheet(aSheet).cells.Find(aCell);
    return FormatNumbered(cell ? cell->format : 0);
}

const Font& WorkbookDocument::FontOf(std::uint32_t aSheet, CellAddress aCell) const
{
    return FontOfFormat(FormatOf(aSheet, aCell));
}

std::uint32_t WorkbookDocument::InternFormat(const CellFormat& aFormat, const Font& aFont)
{
    CellFormat format = aFormat;
    const auto font = std::ranges::find(mData.fonts, aFont);
    format.font = static_cast<std::uint32_t>(font - mData.fonts.begin());
    if (font == mData.fonts.end())
        mData.fonts.push_back(aFont);
    const auto found = std::ranges::find(mData.formats, format);
    if (found != mData.formats.end())
        return static_cast<std::uint32_t>(found - mData.formats.begin());
    mData.formats.push_back(format);
    return static_cast<std::uint32_t>(mData.formats.size() - 1);
}

void WorkbookDocument::ChangeFormats(std::uint32_t aSheet, const CellArea& anArea,
                                     const std::function<void(CellFormat&, Font&)>& aChange)
{
    mSaved = false;
    for (std::uint32_t row = anArea.firstRow; row <= anArea.lastRow; ++row)
        for (std::uint32_t column = anArea.firstColumn; column <= anArea.lastColumn; ++column) {
            const CellAddress address{row, column};
            CellFormat format = FormatOf(aSheet, address);
            Font font = FontOf(aSheet, address);
            aChange(format, font);
            mData.SetFormat(aSheet, address, InternFormat(format, font));
        }
}

void WorkbookDocument::VisitFormats(std::uint32_t aSheet, const CellArea& anArea,
                                    const std::function<void(const CellFormat&, const Font&)>& aVisit) const
{
    std::uint64_t stored = 0;
    Sheet(aSheet).cells.VisitByColumns(anArea, [&](CellAddress, const StoredCell& aCell) {
        ++stored;
        const CellFormat& format = FormatNumbered(aCell.format);
        aVisit(format, FontOfFormat(format));
    });
    if (stored < anArea.CellCount())
        aVisit(FormatNumbered(0), FontOfFormat(FormatNumbered(0)));
}

double WorkbookDocument::ColumnWidth(std::uint32_t aSheet, std::uint32_t aColumn) const
{
    const auto& widths = Sheet(aSheet).columnWidths;
    const auto found = widths.find(aColumn);
    return found == widths.end() ? kDefaultColumnWidth : found->second;
}

void WorkbookDocument::SetColumnWidth(std::uint32_t aSheet, std::uint32_t aColumn, double aCharacters)
{
    mSaved = false;
    Sheet(aSheet).columnWidths[aColumn] = aCharacters;
}

double WorkbookDocument::RowHeight(std::uint32_t aSheet, std::uint32_t aRow) const
{
    const auto& heights = Sheet(aSheet).rowHeights;
    const auto found = heights.find(aRow);
    return found == heights.end() ? kDefaultRowHeight : found->second;
}

void WorkbookDocument::SetRowHeight(std::uint32_t aSheet, std::uint32_t aRow, double aPoints)
{
    mSaved = false;
    Sheet(aSheet).rowHeights[aRow] = aPoints;
}

const WorkbookData& WorkbookDocument::DataForSaving()
{
    Recalculate();
    return mData;
}

} // namespace wbs
