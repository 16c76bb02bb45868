#include "Server/Model/RangeValues.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ResultValue.h"
#include "Server/Com/VariantCoercion.h"
#include "Server/Com/WideText.h"
#include "Server/Formula/FormulaError.h"
#include "Server/Formula/FormulaLimits.h"
#include "Server/Formula/FormulaMove.h"
#include "Server/Formula/Utf16Length.h"
#include "Server/Model/CellVariant.h"
#include "Server/Model/RangeObject.h"
#include "Server/Model/ReferenceStyle.h"
#include "Server/Workbook/NumberFormat.h"

#include <cstring>
#include <memory>
#include <vector>

namespace wbs {
namespace {

constexpr double kDays1904 = 1462; // from 1899-12-30 to 1904-01-01

using quillmark::ole::UniqueSafeArray;
using quillmark::ole::UniqueVariant;

// One cell's value as a VARIANT, into uninitialised storage of an array or a result.
// A date of a 1904 workbook is an OLE date (days since 1899-12-30) once 1462 days are added.
void Fill(VARIANT& aTarget, const CellValueView& aValue, const CellFormat& aFormat, ValueKind aKind, bool aDate1904)
{
    VariantInit(&aTarget);
    if (const double* number = std::get_if<double>(&aValue)) {
        const bool date =
            aKind == ValueKind::Value && aFormat.numberFormat != kGeneralFormat && IsDateFormat(aFormat.numberFormat);
        aTarget.vt = date ? VT_DATE : VT_R8;
        aTarget.dblVal = date && aDate1904 ? *number + kDays1904 : *number;
    } else if (const std::string_view* text = std::get_if<std::string_view>(&aValue)) {
        aTarget.bstrVal = com::NewBstr(*text).Release();
        aTarget.vt = VT_BSTR;
    } else if (const bool* flag = std::get_if<bool>(&aValue)) {
        aTarget.vt = VT_BOOL;
        aTarget.boolVal = *flag ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (const CellError* error = std::get_if<CellError>(&aValue)) {
        aTarget.vt = VT_ERROR;
        aTarget.scode = ErrorCode(*error);
    }
}

void FillFormula(VARIANT& aTarget, const std::string& aFormula)
{
    VariantInit(&aTarget);
    aTarget.bstrVal = com::NewBstr(aFormula).Release();
    aTarget.vt = VT_BSTR;
}

// A SAFEARRAY of rows x columns VARIANTs, both dimensions from 1, all VT_EMPTY.
UniqueSafeArray NewGrid(const CellArea& anArea)
{
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(anArea.RowCount()), 1},
                                {static_cast<ULONG>(anArea.ColumnCount()), 1}};
    UniqueSafeArray grid(SafeArrayCreate(VT_VARIANT, 2, bounds));
    if (!grid)
        throw std::bad_alloc();
    return grid;
}

// The elements the array holds, with the index of each cell's element.
class ArrayView {
public:
    explicit ArrayView(SAFEARRAY& anArray) : mArray(anArray)
    {
        if (anArray.cDims != 1 && anArray.cDims != 2)
            throw std::invalid_argument("arrays of one or two dimensions only");
        if (FAILED(SafeArrayGetVartype(&anArray, &mKind)))
            throw std::invalid_argument("an array of an unknown kind");
        // The descriptor keeps the last dimension first: a 1-D array is one row of columns.
        mColumns = anArray.rgsabound[0].cElements;
        mRows = anArray.cDims == 2 ? anArray.rgsabound[1].cElements : 1;
        if (mRows == 0 || mColumns == 0)
            throw std::invalid_argument("an empty array");
        if (FAILED(SafeArrayAccessData(&anArray, &mData)))
            throw std::invalid_argument("an array in use");
    }
    ~ArrayView() { SafeArrayUnaccessData(&mArray); }
    ArrayView(const ArrayView&) = delete;
    ArrayView& operator=(const ArrayView&) = delete;

    ULONG Rows() const { return mRows; }
    ULONG Columns() const { return mColumns; }

    // Element (row, column), 0-based, as a VARIANT that does not own what it shows.
    VARIANT At(ULONG aRow, ULONG aColumn) const
    {
        // The first index varies fastest: the row of a 2-D array, the column of a 1-D one.
        const std::size_t index = mArray.cDims == 2 ? aRow + std::size_t{aColumn} * mRows : aColumn;
        const unsigned char* element = static_cast<const unsigned char*>(mData) + index * mArray.cbElements;
        VARIANT value;
        VariantInit(&value);
        if (mKind == VT_VARIANT) {
            std::memcpy(&value, element, sizeof value);
            return value;
        }
        std::memcpy(&value.llVal, element, std::min<std::size_t>(mArray.cbElements, sizeof value.llVal));
        if (mKind == VT_DECIMAL)
            std::memcpy(&value, element, sizeof(DECIMAL));
        value.vt = mKind;
        return value;
    }

private:
    SAFEARRAY& mArray;
    VARTYPE mKind = VT_EMPTY;
    ULONG mRows = 0;
    ULONG mColumns = 0;
    void* mData = nullptr;
};

// What one cell is to get: a constant, or a formula already checked against the workbook.
struct Entry {
    CellInput input; // the constant; its formula text only until the formula is accepted
    std::optional<formula::AcceptedFormula> formula;
    bool date = false;
};

// Nothing for a value no cell can hold; a refusal (as the application's, 0x800A03EC) for a
// formula it would not take. With aStyleCell a formula is in R1C1 style, relative to that cell.
std::optional<Entry> EntryOf(const WorkbookDocument& aWorkbook, const VARIANT& anElement,
                             std::optional<CellAddress> aStyleCell)
{
    const std::optional<VARIANT> value = com::ValueOf(anElement);
    if (!value)
        return std::nullopt;
    std::optional<CellInput> input = InputFromVariant(*value);
    if (!input)
        return std::nullopt;
    Entry entry{std::move(*input), std::nullopt, value->vt == VT_DATE};
    if (!entry.input.formula.empty() && aStyleCell)
        entry.input.formula = A1FromR1C1(entry.input.formula, *aStyleCell);
    if (!entry.input.formula.empty()) {
        try {
            entry.formula.emplace(aWorkbook.Accept(entry.input.formula));
        } catch (const formula::FormulaError&) {
            throw com::Refusal();
        }
        entry.input.formula.clear();
    }
    return entry;
}

// An entry's formula as it stands in aCell when it was written for aFrom: moved as the application
// fills a formula, relative references keeping their distance.
Entry MovedEntry(const Entry& anEntry, CellAddress aFrom, CellAddress aCell)
{
    if (!anEntry.formula || aFrom == aCell)
        return anEntry;
    // The moved formula is made before the entry: an aggregate whose later member throws while
    // being made is not torn down soundly by every compiler.
    Entry moved{{}, std::nullopt, anEntry.date};
    try {
        moved.formula.emplace(formula::AcceptTree(formula::MovedFormula(
            anEntry.formula->tree, std::int64_t{aCell.row} - aFrom.row, std::int64_t{aCell.column} - aFrom.column)));
    } catch (const formula::FormulaError&) {
        throw com::Refusal(); // grown past the length a formula may have
    }
    return moved;
}

void Enter(WorkbookDocument& aWorkbook, std::uint32_t aSheet, CellAddress aCell, const Entry& anEntry)
{
    if (anEntry.formula)
        return aWorkbook.EnterFormula(aSheet, aCell, *anEntry.formula);
    if (anEntry.date && aWorkbook.Date1904()) {
        CellInput input = anEntry.input;
        input.value = std::get<double>(input.value) - kDays1904; // an OLE date, counted from 1904
        aWorkbook.Enter(aSheet, aCell, input);
    } else {
        aWorkbook.Enter(aSheet, aCell, anEntry.input);
    }
    if (!anEntry.date)
        return;
    const double date = std::get<double>(anEntry.input.value);
    if (aWorkbook.FormatOf(aSheet, aCell).numberFormat == kGeneralFormat)
        aWorkbook.ChangeFormats(aSheet, CellArea::Single(aCell.row, aCell.column), [date](CellFormat& aFormat, Font&) {
            aFormat.numberFormat = std::string(DateFormatFor(date));
        });
}

void WriteArray(WorkbookDocument& aWorkbook, std::uint32_t aSheet, const CellArea& anArea, SAFEARRAY* anArray,
                UINT aSlot, bool anR1C1)
{
    if (anArray == nullptr)
        throw com::DispatchFault(DISP_E_TYPEMISMATCH, aSlot);
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(anArea.CellCount()));
    {
        std::optional<ArrayView> view;
        try {
            view.emplace(*anArray);
        } catch (const std::invalid_argument&) {
            throw com::DispatchFault(DISP_E_TYPEMISMATCH, aSlot);
        }
        const Entry notAvailable{CellInput{CellError::NA, {}}, std::nullopt, false};
        // Every element is read before any cell is written: a bad one leaves the range as it was.
        for (std::uint64_t row = 0; row < anArea.RowCount(); ++row)
            for (std::uint64_t column = 0; column < anArea.ColumnCount(); ++column) {
                const ULONG fromRow = view->Rows() == 1 ? 0 : static_cast<ULONG>(row);
                const ULONG fromColumn = view->Columns() == 1 ? 0 : static_cast<ULONG>(column);
                if (fromRow >= view->Rows() || fromColumn >= view->Columns()) {
                    entries.push_back(notAvailable);
                    continue;
                }
                const CellAddress cell{anArea.firstRow + static_cast<std::uint32_t>(row),
                                       anArea.firstColumn + static_cast<std::uint32_t>(column)};
                std::optional<Entry> entry =
                    EntryOf(aWorkbook, view->At(fromRow, fromColumn), anR1C1 ? std::optional(cell) : std::nullopt);
                if (!entry)
                    throw com::DispatchFault(DISP_E_TYPEMISMATCH, aSlot);
                // An element repeated down or across (an array of one row or one column) is filled
                // from the cell it first lands in, as one formula typed for several cells is. An
                // R1C1 formula is already the formula of its own cell.
                const CellAddress from{anArea.firstRow + fromRow, anArea.firstColumn + fromColumn};
                entries.push_back(anR1C1 || from == cell ? std::move(*entry) : MovedEntry(*entry, from, cell));
            }
    }
    std::size_t next = 0;
    for (std::uint32_t row = anArea.firstRow; row <= anArea.lastRow; ++row)
        for (std::uint32_t column = anArea.firstColumn; column <= anArea.lastColumn; ++column)
            Enter(aWorkbook, aSheet, CellAddress{row, column}, entries[next++]);
}

// One formula typed for the whole area, written for anOrigin: every cell gets it moved there, as
// the application fills it. Moving may lengthen a text near the limit: such a formula is moved
// into every cell and checked before any cell changes.
void FillFormula(WorkbookDocument& aWorkbook, std::uint32_t aSheet, const CellArea& anArea, const Entry& anEntry,
                 CellAddress anOrigin)
{
    const bool mayOutgrow =
        formula::Utf16Length(anEntry.formula->text) + formula::MostGrowthOfMove(anEntry.formula->tree) >
        formula::kMaxFormulaLength;
    const auto eachCell = [&anArea](auto&& aDo) {
        for (std::uint32_t row = anArea.firstRow; row <= anArea.lastRow; ++row)
            for (std::uint32_t column = anArea.firstColumn; column <= anArea.lastColumn; ++column)
                aDo(CellAddress{row, column});
    };
    if (mayOutgrow)
        eachCell([&](CellAddress aCell) { MovedEntry(anEntry, anOrigin, aCell); });
    eachCell([&](CellAddress aCell) {
        if (aCell == anOrigin)
            Enter(aWorkbook, aSheet, aCell, anEntry);
        else
            Enter(aWorkbook, aSheet, aCell, MovedEntry(anEntry, anOrigin, aCell));
    });
}

} // namespace

void ReadValues(WorkbookDocument& aWorkbook, std::uint32_t aSheet, const CellArea& anArea, ValueKind aKind,
                UniqueVariant& aResult)
{
    const auto formula = [&](CellAddress aCell) {
        const std::string text = aWorkbook.Formula(aSheet, aCell);
        return aKind == ValueKind::FormulaR1C1 ? R1C1FromA1(text, aCell) : text;
    };
    const bool formulas = aKind == ValueKind::Formula || aKind == ValueKind::FormulaR1C1;
    if (anArea.IsSingleCell()) {
        const CellAddress cell = anArea.TopLeft();
        if (formulas)
            return com::SetText(aResult, formula(cell));
        UniqueVariant value;
        Fill(*value.ReleaseAndGetAddressOf(), ViewOf(aWorkbook.Value(aSheet, cell)), aWorkbook.FormatOf(aSheet, cell),
             aKind, aWorkbook.Date1904());
        aResult = std::move(value);
        return;
    }
    CheckCellLimit(anArea);
    UniqueSafeArray grid = NewGrid(anArea);
    void* data = nullptr;
    SafeArrayAccessData(grid.Get(), &data);
    auto* cells = static_cast<VARIANT*>(data);
    const std::uint64_t rows = anArea.RowCount();
    const auto at = [&](CellAddress anAddress) -> VARIANT& {
        return cells[(anAddress.row - anArea.firstRow) + (anAddress.column - anArea.firstColumn) * rows];
    };
    try {
        // Only the cells that hold something are visited; the others stay VT_EMPTY.
        aWorkbook.VisitCells(aSheet, anArea,
                             [&](CellAddress anAddress, const CellValueView& aValue, const CellFormat& aFormat) {
                                 if (formulas) {
                                     FillFormula(at(anAddress), formula(anAddress));
                                 } else {
                                     Fill(at(anAddress), aValue, aFormat, aKind, aWorkbook.Date1904());
                                 }
                             });
    } catch (...) {
        SafeArrayUnaccessData(grid.Get());
        throw;
    }
    SafeArrayUnaccessData(grid.Get());
    if (formulas) {
        // The formula of an empty cell is the empty text, not nothing.
        for (std::uint64_t index = 0; index < anArea.CellCount(); ++index)
            if (cells[index].vt == VT_EMPTY) {
                cells[index].bstrVal = com::NewBstr("").Release();
                cells[index].vt = VT_BSTR;
            }
    }
    VARIANT* value = aResult.ReleaseAndGetAddressOf();
    value->vt = VT_ARRAY | VT_VARIANT;
    value->parray = grid.Release();
}

void WriteValues(WorkbookDocument& aWorkbook, std::uint32_t aSheet, const CellArea& anArea,
                 const com::InvokeArguments& anArguments, ValueKind aKind, std::optional<CellAddress> anOrigin)
{
    const VARIANT given = anArguments.NewValue();
    CheckCellLimit(anArea);
    const bool r1c1 = aKind == ValueKind::FormulaR1C1;
    if ((given.vt & VT_ARRAY) != 0)
        return WriteArray(aWorkbook, aSheet, anArea, given.parray, anArguments.NewValueSlot(), r1c1);
    if (r1c1) {
        // The same R1C1 formula is another A1 formula in each cell: each is checked before any is written.
        std::vector<Entry> entries;
        for (std::uint32_t row = anArea.firstRow; row <= anArea.lastRow; ++row)
            for (std::uint32_t column = anArea.firstColumn; column <= anArea.lastColumn; ++column) {
                std::optional<Entry> entry = EntryOf(aWorkbook, given, CellAddress{row, column});
                if (!entry)
                    throw com::DispatchFault(DISP_E_TYPEMISMATCH, anArguments.NewValueSlot());
                entries.push_back(std::move(*entry));
            }
        std::size_t next = 0;
        for (std::uint32_t row = anArea.firstRow; row <= anArea.lastRow; ++row)
            for (std::uint32_t column = anArea.firstColumn; column <= anArea.lastColumn; ++column)
                Enter(aWorkbook, aSheet, CellAddress{row, column}, entries[next++]);
        return;
    }
    // A formula is checked once, before any cell changes.
    const std::optional<Entry> entry = EntryOf(aWorkbook, given, std::nullopt);
    if (!entry)
        throw com::DispatchFault(DISP_E_TYPEMISMATCH, anArguments.NewValueSlot());
    if (entry->formula)
        return FillFormula(aWorkbook, aSheet, anArea, *entry, anOrigin.value_or(anArea.TopLeft()));
    for (std::uint32_t row = anArea.firstRow; row <= anArea.lastRow; ++row)
        for (std::uint32_t column = anArea.firstColumn; column <= anArea.lastColumn; ++column)
            Enter(aWorkbook, aSheet, CellAddress{row, column}, *entry);
}

} // namespace wbs
