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
    mData.sheets.push_back(SheetData{"Sheet1", {}, {}, {}});
    LoadIntoEngine();
}

WorkbookDocument::WorkbookDocument(WorkbookData aData, std::string aName) : mData(std::move(aData)), mName(std::move(aName))
{
    if (mData.fonts.empty())
        mData.fonts.push_back(Font{});
    if (mData.formats.empty())
        mData.formats.push_back(CellFormat{});
    LoadIntoEngine();
}

void WorkbookDocument::LoadIntoEngine()
{
    for (std::uint32_t sheet = 0; sheet < mData.sheets.size(); ++sheet) {
        mEngine.AppendSheet(mData.sheets[sheet].name);
    }
    for (std::uint32_t sheet = 0; sheet < mData.sheets.size(); ++sheet)
        for (const auto& [address, cell] : mData.sheets[sheet].cells) {
            if (cell.formula.empty())
                mEngine.LoadConstant(At(sheet, address), cell.value);
            else
                mEngine.LoadFormula(At(sheet, address), WithoutEqualsSign(cell.formula), cell.value);
        }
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
    if (!mEngine.HasPendingChanges())
        return;
    for (CalculatedCell& calculated : mEngine.Calculate()) {
        auto& cells = Sheet(calculated.where.sheet).cells;
        const auto found = cells.find(calculated.where.cell);
        if (found != cells.end())
            found->second.value = std::move(calculated.result);
    }
}

CellValue WorkbookDocument::Value(std::uint32_t aSheet, CellAddress aCell)
{
    Recalculate();
    const auto& cells = Sheet(aSheet).cells;
    const auto found = cells.find(aCell);
    return found == cells.end() ? CellValue{} : found->second.value;
}

std::string WorkbookDocument::Formula(std::uint32_t aSheet, CellAddress aCell) const
{
    const auto& cells = Sheet(aSheet).cells;
    const auto found = cells.find(aCell);
    if (found == cells.end())
        return {};
    return found->second.formula.empty() ? ConstantText(found->second.value) : found->second.formula;
}

void WorkbookDocument::Enter(std::uint32_t aSheet, CellAddress aCell, const CellInput& anInput)
{
    auto& cells = Sheet(aSheet).cells;
    mSaved = false;
    if (!anInput.formula.empty()) {
        Cell& cell = cells[aCell];
        cell.formula = anInput.formula;
        cell.value = CellValue{};
        mEngine.SetFormula(At(aSheet, aCell), WithoutEqualsSign(anInput.formula));
        return;
    }
    mEngine.SetConstant(At(aSheet, aCell), anInput.value);
    const bool empty = std::holds_alternative<std::monostate>(anInput.value);
    const auto found = cells.find(aCell);
    if (empty && found != cells.end() && found->second.format == 0) {
        cells.erase(found); // only cells with content or a format are kept
        return;
    }
    if (empty && found == cells.end())
        return;
    Cell& cell = found != cells.end() ? found->second : cells[aCell];
    cell.formula.clear();
    cell.value = anInput.value;
}

const CellFormat& WorkbookDocument::FormatOf(std::uint32_t aSheet, CellAddress aCell) const
{
    const auto& cells = Sheet(aSheet).cells;
    const auto found = cells.find(aCell);
    const std::uint32_t index = found == cells.end() ? 0 : found->second.format;
    return index < mData.formats.size() ? mData.formats[index] : mData.formats.front();
}

const Font& WorkbookDocument::FontOf(std::uint32_t aSheet, CellAddress aCell) const
{
    const std::uint32_t index = FormatOf(aSheet, aCell).font;
    return index < mData.fonts.size() ? mData.fonts[index] : mData.fonts.front();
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
            const std::uint32_t index = InternFormat(format, font);
            auto& cells = Sheet(aSheet).cells;
            const auto found = cells.find(address);
            if (found != cells.end())
                found->second.format = index;
            else if (index != 0)
                cells[address].format = index;
        }
}

void WorkbookDocument::VisitFormats(std::uint32_t aSheet, const CellArea& anArea,
                                    const std::function<void(const CellFormat&, const Font&)>& aVisit) const
{
    const auto& cells = Sheet(aSheet).cells;
    std::uint64_t stored = 0;
    for (std::uint32_t row = anArea.firstRow; row <= anArea.lastRow; ++row)
        for (auto it = cells.lower_bound(CellAddress{row, anArea.firstColumn});
             it != cells.end() && it->first.row == row && it->first.column <= anArea.lastColumn; ++it) {
            ++stored;
            aVisit(FormatOf(aSheet, it->first), FontOf(aSheet, it->first));
        }
    if (stored < anArea.CellCount())
        aVisit(mData.formats.front(), mData.fonts.at(mData.formats.front().font));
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
