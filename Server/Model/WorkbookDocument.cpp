#include "Server/Model/WorkbookDocument.h"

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

// A constant as the formula bar shows it: numbers to 15 significant digits.
std::string ConstantText(const CellValue& aValue)
{
    if (const double* number = std::get_if<double>(&aValue)) {
        char buffer[32];
        const int length = std::snprintf(buffer, sizeof buffer, "%.15G", *number);
        return std::string(buffer, static_cast<std::size_t>(std::max(length, 0)));
    }
    return DisplayText(aValue);
}

std::string_view WithoutEqualsSign(std::string_view aFormula)
{
    return !aFormula.empty() && aFormula.front() == '=' ? aFormula.substr(1) : aFormula;
}

SheetCellAddress At(std::uint32_t aSheet, CellAddress aCell)
{
    return SheetCellAddress{aSheet, aCell};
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

// The engine mirrors the cells only once the workbook has a formula: a workbook of constants,
// such as most files opened, needs no calculation. Loaded late, before the first formula, the
// error constants go in as entered ones: the engine keeps them as formula cells of a fixed
// result, which must be counted as new to be read; with no formula yet, nothing else recalculates.
void WorkbookDocument::LoadIntoEngine()
{
    if (mEngineLoaded)
        return;
    mEngineLoaded = true;
    const bool late = mData.formulas.Count() == 0;
    for (std::uint32_t sheet = 0; sheet < mData.sheets.size(); ++sheet) {
        mEngine.AppendSheet(mData.sheets[sheet].name);
    }
    for (std::uint32_t sheet = 0; sheet < mData.sheets.size(); ++sheet)
        mData.sheets[sheet].cells.VisitByColumns(CellArea::WholeSheet(), [&](CellAddress anAddress, const StoredCell& aCell) {
            if (aCell.kind == CellKind::Formula) {
                const StoredFormula& formula = mData.formulas[aCell.FormulaIndex()];
                mEngine.LoadFormula(At(sheet, anAddress), WithoutEqualsSign(formula.text), formula.result);
            } else if (late && aCell.kind == CellKind::Error) {
                mEngine.SetConstant(At(sheet, anAddress), aCell.ErrorValue());
            } else {
                mEngine.LoadConstant(At(sheet, anAddress), ToValue(mData.ValueOf(aCell)));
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
    if (!mEngineLoaded || !mEngine.HasPendingChanges())
        return;
    for (CalculatedCell& calculated : mEngine.Calculate()) {
        const StoredCell* cell = Sheet(calculated.where.sheet).cells.Find(calculated.where.cell);
        if (cell && cell->kind == CellKind::Formula)
            mData.formulas[cell->FormulaIndex()].result = std::move(calculated.result);
    }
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

void WorkbookDocument::Enter(std::uint32_t aSheet, CellAddress aCell, const CellInput& anInput)
{
    mSaved = false;
    if (!anInput.formula.empty()) {
        LoadIntoEngine();
        mData.SetFormula(aSheet, aCell, anInput.formula);
        mEngine.SetFormula(At(aSheet, aCell), WithoutEqualsSign(anInput.formula));
        return;
    }
    mData.SetValue(aSheet, aCell, anInput.value); // an empty cell without a format is not kept
    if (mEngineLoaded)
        mEngine.SetConstant(At(aSheet, aCell), anInput.value);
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
