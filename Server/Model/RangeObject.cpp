#include "Server/Model/RangeObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ItemEnumerator.h"
#include "Server/Com/ResultValue.h"
#include "Server/Formula/FormulaError.h"
#include "Server/Workbook/CellText.h"
#include "Server/Model/CellVariant.h"
#include "Server/Workbook/Dimensions.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/Parameters.h"
#include "Server/Model/FontObject.h"
#include "Server/Model/InteriorObject.h"

#include <optional>

namespace wbs {
namespace {

using com::kGet;
using com::kMethod;
using com::kPut;
using com::Member;
using quillmark::ole::UniqueVariant;

constexpr std::string_view kValueParameters[] = {"RangeValueDataType"};

constexpr Member kRangeMembers[] = {
    {"_Default", dispid::kDefault, kGet | kPut, parameters::kCell},
    {"Value", dispid::kValue, kGet | kPut, kValueParameters},
    {"Value2", dispid::kValue2, kGet | kPut},
    {"Formula", dispid::kFormula, kGet | kPut},
    {"Text", dispid::kText, kGet},
    {"Column", dispid::kColumn, kGet},
    {"Row", dispid::kRow, kGet},
    {"Count", dispid::kCount, kGet},
    {"Height", dispid::kHeight, kGet},
    {"Width", dispid::kWidth, kGet},
    {"ColumnWidth", dispid::kColumnWidth, kGet | kPut},
    {"RowHeight", dispid::kRowHeight, kGet | kPut},
    {"Font", dispid::kFont, kGet},
    {"Interior", dispid::kInterior, kGet},
    {"Cells", dispid::kCells, kGet},
    {"Item", dispid::kItem, kGet | kPut, parameters::kCell, 1},
    {"Rows", dispid::kRows, kGet},
    {"Columns", dispid::kColumns, kGet},
    {"Address", dispid::kAddress, kGet},
    {"Select", dispid::kSelect, kMethod},
    {"_NewEnum", dispid::kNewEnum, kGet | kMethod},
};

// Larger changes would make millions of cells; the application itself refuses far less.
constexpr std::uint64_t kMaxChangedCells = std::uint64_t{1} << 20;

std::string ColumnLetters(std::uint32_t aColumn)
{
    std::string letters;
    for (std::uint32_t number = aColumn + 1; number > 0; number = (number - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (number - 1) % 26));
    return letters;
}

std::string AbsoluteCell(std::uint32_t aRow, std::uint32_t aColumn)
{
    return "$" + ColumnLetters(aColumn) + "$" + std::to_string(aRow + 1);
}

// One value for all, or nothing when they differ.
template <class T>
class CommonValue {
public:
    void Add(const T& aValue)
    {
        if (!mSeen) {
            mValue = aValue;
            mSeen = true;
        } else if (!(mValue == aValue)) {
            mMixed = true;
        }
    }
    std::optional<T> Result() const { return mSeen && !mMixed ? std::optional<T>(mValue) : std::nullopt; }

private:
    T mValue{};
    bool mSeen = false;
    bool mMixed = false;
};

// A 1-based position (row or column) relative to a range's first, checked against the sheet.
std::uint32_t Offset(std::uint32_t aFirst, LONG anIndex, std::uint32_t aLimit)
{
    const std::int64_t position = std::int64_t{aFirst} + anIndex - 1;
    if (position < 0 || position >= aLimit)
        throw com::Refusal();
    return static_cast<std::uint32_t>(position);
}

} // namespace

std::string AbsoluteAddress(const CellArea& anArea)
{
    const std::string first = AbsoluteCell(anArea.firstRow, anArea.firstColumn);
    if (anArea.IsSingleCell())
        return first;
    return first + ":" + AbsoluteCell(anArea.lastRow, anArea.lastColumn);
}

void CheckCellLimit(const CellArea& anArea)
{
    if (anArea.CellCount() > kMaxChangedCells)
        throw com::Refusal();
}

RangeObject::RangeObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                         std::uint32_t aSheet, CellArea anArea, RangeCounting aCounting)
    : ModelObject(kRangeMembers, "Range", std::move(anApplication), std::move(aWorkbook)),
      mSheet(aSheet), mArea(anArea), mCounting(aCounting)
{
}

void RangeObject::Call(const Member& aMember, com::MemberAccess anAccess,
                       const com::InvokeArguments& anArguments, UniqueVariant& aResult)
{
    switch (aMember.id) {
    case dispid::kDefault: return Default(anAccess, anArguments, aResult);
    case dispid::kItem: return Item(anAccess, anArguments, aResult);
    case dispid::kValue:
    case dispid::kValue2:
    case dispid::kFormula:
        if (anAccess == kPut)
            return PutValue(mArea, anArguments); // a formula written is typed in, as a value is
        return aMember.id == dispid::kFormula ? GetFormula(aResult) : GetValue(aResult);
    case dispid::kColumnWidth: return anAccess == kPut ? PutColumnWidth(anArguments) : GetColumnWidth(aResult);
    case dispid::kRowHeight: return anAccess == kPut ? PutRowHeight(anArguments) : GetRowHeight(aResult);
    case dispid::kCells:
    case dispid::kRows:
    case dispid::kColumns:
        return com::SetObject(aResult, com::MakeObject<RangeObject>(mApplication, mWorkbook, mSheet, mArea,
                                                                    CountingOf(aMember.id)));
    default: break;
    }
    switch (aMember.id) {
    case dispid::kText: return GetText(aResult);
    // Places and counts are Longs, sizes Doubles, as the application answers them.
    case dispid::kColumn: return com::SetLong(aResult, static_cast<LONG>(mArea.firstColumn + 1));
    case dispid::kRow: return com::SetLong(aResult, static_cast<LONG>(mArea.firstRow + 1));
    case dispid::kCount: return com::SetLong(aResult, static_cast<LONG>(Count()));
    case dispid::kHeight: return com::SetNumber(aResult, HeightPoints());
    case dispid::kWidth: return com::SetNumber(aResult, WidthPoints());
    case dispid::kFont: return com::SetObject(aResult, com::MakeObject<FontObject>(mApplication, mWorkbook, mSheet, mArea));
    case dispid::kInterior:
        return com::SetObject(aResult, com::MakeObject<InteriorObject>(mApplication, mWorkbook, mSheet, mArea));
    case dispid::kAddress: return com::SetText(aResult, AbsoluteAddress(mArea));
    case dispid::kNewEnum: return Enumerate(aResult);
    case dispid::kSelect: return com::SetBool(aResult, true);
    default: throw com::DispatchFault(DISP_E_MEMBERNOTFOUND);
    }
}

// Without arguments the range's value; with them, the item they pick ("Cells(2, 3)").
void RangeObject::Default(com::MemberAccess anAccess, const com::InvokeArguments& anArguments, UniqueVariant& aResult)
{
    if (anArguments.Any())
        return Item(anAccess, anArguments, aResult);
    if (anAccess == kPut)
        return PutValue(mArea, anArguments);
    GetValue(aResult);
}

// Item(2, 3) reads as the cell's range; Item(2, 3) = 5 writes its value.
void RangeObject::Item(com::MemberAccess anAccess, const com::InvokeArguments& anArguments, UniqueVariant& aResult)
{
    const PickedArea picked = PickItem(mArea, mCounting, anArguments);
    if (anAccess != kPut)
        return com::SetObject(aResult, com::MakeObject<RangeObject>(mApplication, mWorkbook, mSheet, picked.area,
                                                                    picked.counting));
    PutValue(picked.area, anArguments);
}

// For Each gives the cells row by row, or the rows or the columns of a range asked for as such.
void RangeObject::Enumerate(UniqueVariant& aResult) const
{
    const std::uint64_t count = Count();
    com::SetEnumerator(aResult, count,
                       [application = mApplication, workbook = mWorkbook, sheet = mSheet, area = mArea,
                        counting = mCounting](std::uint64_t anIndex, UniqueVariant& anItem) {
                           CellArea item = area;
                           switch (counting) {
                           case RangeCounting::Rows:
                               item.firstRow = item.lastRow = area.firstRow + static_cast<std::uint32_t>(anIndex);
                               break;
                           case RangeCounting::Columns:
                               item.firstColumn = item.lastColumn = area.firstColumn + static_cast<std::uint32_t>(anIndex);
                               break;
                           case RangeCounting::Cells:
                               item = CellArea::Single(
                                   area.firstRow + static_cast<std::uint32_t>(anIndex / area.ColumnCount()),
                                   area.firstColumn + static_cast<std::uint32_t>(anIndex % area.ColumnCount()));
                               break;
                           }
                           com::SetObject(anItem, com::MakeObject<RangeObject>(application, workbook, sheet, item, counting));
                       });
}

void RangeObject::GetValue(UniqueVariant& aResult)
{
    // A value of several cells would be an array, which this platform's VARIANTs do not carry.
    if (!mArea.IsSingleCell())
        throw com::Refusal();
    SetCellResult(aResult, mWorkbook->Value(mSheet, mArea.TopLeft()));
}

void RangeObject::PutValue(const CellArea& anArea, const com::InvokeArguments& anArguments)
{
    const VARIANT value = anArguments.NewValue();
    const std::optional<CellInput> input = InputFromVariant(value);
    if (!input)
        throw com::DispatchFault(DISP_E_TYPEMISMATCH, anArguments.NewValueSlot());
    CheckCellLimit(anArea);
    if (input->formula.empty()) {
        for (std::uint32_t row = anArea.firstRow; row <= anArea.lastRow; ++row)
            for (std::uint32_t column = anArea.firstColumn; column <= anArea.lastColumn; ++column)
                mWorkbook->Enter(mSheet, CellAddress{row, column}, *input);
        return;
    }
    // A formula is checked before any cell changes: one the application would refuse is refused
    // whole, and every cell keeps what it held.
    std::optional<formula::AcceptedFormula> accepted;
    try {
        accepted = mWorkbook->Accept(input->formula);
    } catch (const formula::FormulaError&) {
        throw com::Refusal();
    }
    for (std::uint32_t row = anArea.firstRow; row <= anArea.lastRow; ++row)
        for (std::uint32_t column = anArea.firstColumn; column <= anArea.lastColumn; ++column)
            mWorkbook->EnterFormula(mSheet, CellAddress{row, column}, *accepted);
}

void RangeObject::GetFormula(UniqueVariant& aResult)
{
    if (!mArea.IsSingleCell())
        throw com::Refusal();
    com::SetText(aResult, mWorkbook->Formula(mSheet, mArea.TopLeft()));
}

void RangeObject::GetText(UniqueVariant& aResult)
{
    CommonValue<std::string> text;
    CheckCellLimit(mArea);
    for (std::uint32_t row = mArea.firstRow; row <= mArea.lastRow; ++row)
        for (std::uint32_t column = mArea.firstColumn; column <= mArea.lastColumn; ++column)
            text.Add(DisplayText(mWorkbook->Value(mSheet, CellAddress{row, column})));
    if (const auto common = text.Result())
        com::SetText(aResult, *common);
    else
        com::SetNull(aResult);
}

void RangeObject::GetColumnWidth(UniqueVariant& aResult) const
{
    CommonValue<double> width;
    for (std::uint32_t column = mArea.firstColumn; column <= mArea.lastColumn; ++column)
        width.Add(mWorkbook->ColumnWidth(mSheet, column));
    if (const auto common = width.Result())
        com::SetNumber(aResult, *common);
    else
        com::SetNull(aResult);
}

void RangeObject::PutColumnWidth(const com::InvokeArguments& anArguments)
{
    const double width = anArguments.NewDouble();
    if (!IsValidColumnWidth(width))
        throw com::Refusal();
    for (std::uint32_t column = mArea.firstColumn; column <= mArea.lastColumn; ++column)
        mWorkbook->SetColumnWidth(mSheet, column, SnapColumnWidth(width));
}

void RangeObject::GetRowHeight(UniqueVariant& aResult) const
{
    CommonValue<double> height;
    for (std::uint32_t row = mArea.firstRow; row <= mArea.lastRow; ++row)
        height.Add(mWorkbook->RowHeight(mSheet, row));
    if (const auto common = height.Result())
        com::SetNumber(aResult, *common);
    else
        com::SetNull(aResult);
}

void RangeObject::PutRowHeight(const com::InvokeArguments& anArguments)
{
    const double height = anArguments.NewDouble();
    if (!IsValidRowHeight(height))
        throw com::Refusal();
    for (std::uint32_t row = mArea.firstRow; row <= mArea.lastRow; ++row)
        mWorkbook->SetRowHeight(mSheet, row, SnapRowHeight(height));
}

double RangeObject::WidthPoints() const
{
    double points = 0;
    for (std::uint32_t column = mArea.firstColumn; column <= mArea.lastColumn; ++column)
        points += ColumnWidthPoints(mWorkbook->ColumnWidth(mSheet, column));
    return points;
}

double RangeObject::HeightPoints() const
{
    double points = 0;
    for (std::uint32_t row = mArea.firstRow; row <= mArea.lastRow; ++row)
        points += mWorkbook->RowHeight(mSheet, row);
    return points;
}

std::uint64_t RangeObject::Count() const
{
    switch (mCounting) {
    case RangeCounting::Rows: return mArea.RowCount();
    case RangeCounting::Columns: return mArea.ColumnCount();
    case RangeCounting::Cells: break;
    }
    return mArea.CellCount();
}

RangeCounting CountingOf(DISPID aMember)
{
    switch (aMember) {
    case dispid::kRows: return RangeCounting::Rows;
    case dispid::kColumns: return RangeCounting::Columns;
    default: return RangeCounting::Cells;
    }
}

PickedArea PickItem(const CellArea& anArea, RangeCounting aCounting, const com::InvokeArguments& anArguments)
{
    const LONG index = anArguments.RequiredLong(0);
    if (const std::optional<LONG> column = anArguments.OptionalLong(1))
        return {CellArea::Single(Offset(anArea.firstRow, index, kMaxRows), Offset(anArea.firstColumn, *column, kMaxColumns)),
                RangeCounting::Cells};
    switch (aCounting) {
    case RangeCounting::Rows: {
        const std::uint32_t row = Offset(anArea.firstRow, index, kMaxRows);
        return {CellArea{row, anArea.firstColumn, row, anArea.lastColumn}, RangeCounting::Rows};
    }
    case RangeCounting::Columns: {
        const std::uint32_t column = Offset(anArea.firstColumn, index, kMaxColumns);
        return {CellArea{anArea.firstRow, column, anArea.lastRow, column}, RangeCounting::Columns};
    }
    case RangeCounting::Cells: break;
    }
    // One index counts through the range's cells left to right, then down.
    if (index < 1)
        throw com::Refusal();
    const std::uint64_t position = static_cast<std::uint64_t>(index) - 1;
    const std::uint64_t row = anArea.firstRow + position / anArea.ColumnCount();
    const std::uint64_t column = anArea.firstColumn + position % anArea.ColumnCount();
    if (row >= kMaxRows)
        throw com::Refusal();
    return {CellArea::Single(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column)), RangeCounting::Cells};
}

} // namespace wbs
