// Lookup and reference: VLOOKUP, HLOOKUP, MATCH, INDEX, CHOOSE, the places and sizes of
// references, OFFSET, and INDIRECT for references written in A1 style.

#include "Server/Calc/ArgumentRules.h"
#include "Server/Calc/Coercion.h"
#include "Server/Calc/Criteria.h"
#include "Server/Calc/FunctionLibrary.h"
#include "Server/Calc/Grid.h"
#include "Server/Calc/Operators.h"
#include "Server/Calc/UnicodeText.h"
#include "Server/Workbook/CellReference.h"

#include <cmath>

namespace wbs::calc {
namespace {

using Arguments = std::span<Operand>;

// Whether a lookup's candidate is of the kind the looked-up value is (numbers with numbers...).
bool SameKind(const CellValue& aValue, const CellValue& aWanted) { return aValue.index() == aWanted.index(); }

// Letter case is ignored for patterns: a wanted "ab*" matches "ABC", since both sides are lowered
// first. A "~" alone also sends the text to the wildcard matcher, as it may escape a wildcard. The
// kind is compared first, which is what makes taking the candidate's string below valid.
bool ExactMatch(const CellValue& aValue, const CellValue& aWanted)
{
    if (!SameKind(aValue, aWanted))
        return false;
    if (const std::string* wanted = std::get_if<std::string>(&aWanted)) {
        const std::u16string pattern = LowerCase(Utf16FromUtf8(*wanted));
        if (pattern.find_first_of(u"*?~") != std::u16string::npos)
            return WildcardMatch(LowerCase(Utf16FromUtf8(std::get<std::string>(aValue))), pattern);
    }
    return CompareValues(aValue, aWanted) == 0;
}

// The position of aWanted among aCount values read by aAt: exact, or (aOrder 1) the last value not
// above it in an ascending list, or (aOrder -1) the last not below it in a descending one.
template <class Read>
std::optional<std::uint32_t> Position(std::uint32_t aCount, const CellValue& aWanted, int anOrder, Read aAt)
{
    // A scan from the start, not a binary search. In 10, 20, 30 a wanted 25 with order 1 records
    // index 0, then 1, and stops at 30, giving 1. If the very first comparable value is already
    // past the wanted one, nothing is found.
    std::optional<std::uint32_t> found;
    for (std::uint32_t index = 0; index < aCount; ++index) {
        const CellValue value = aAt(index);
        if (anOrder == 0) {
            if (ExactMatch(value, aWanted))
                return index;
            continue;
        }
        // Values of another kind are passed over without ending the scan, so a heading above a
        // column of numbers does no harm.
        if (!SameKind(value, aWanted))
            continue;
        const int order = CompareValues(value, aWanted);
        if (anOrder > 0 ? order > 0 : order < 0)
            break; // past the place it would sort into
        found = index;
        // Among equal values a descending search takes the first and an ascending one the last:
        // wanted 20 gives index 1 in 30, 20, 20, 10 but index 2 in 10, 20, 20, 30.
        if (order == 0 && anOrder < 0)
            break;
    }
    return found;
}

// VLOOKUP and HLOOKUP are one algorithm with the axes exchanged: the search runs along the first
// column or row, and the index counts across from it.
template <bool kVertical>
Operand Lookup(CallContext& aContext, Arguments anArguments)
{
    const CellValue wanted = aContext.Scalar(anArguments[0]);
    if (IsError(wanted))
        return wanted;
    const auto table = Grid::Of(aContext, anArguments[1]);
    if (!table)
        return CellValue{CellError::Value};
    long long index = 0;
    bool approximate = true;
    if (const auto error = IntegerArgument(aContext, anArguments, 2, index))
        return CellValue{*error};
    if (IsGiven(anArguments, 3))
        if (const auto error = BooleanArgument(aContext, anArguments, 3, approximate))
            return CellValue{*error};
    // An argument left out altogether means an approximate search, but one left empty after its
    // comma, as in VLOOKUP(A1,B1:C9,2,), means an exact one.
    if (anArguments.size() > 3 && std::holds_alternative<MissingArgument>(anArguments[3]))
        approximate = false;
    // Tested before the cast to unsigned below, where a negative index would become huge and give
    // #REF! instead. With three columns, index 0 is #VALUE! and index 4 is #REF!.
    if (index < 1)
        return CellValue{CellError::Value};
    const std::uint32_t across = kVertical ? table->Columns() : table->Rows();
    const std::uint32_t along = kVertical ? table->Rows() : table->Columns();
    if (static_cast<unsigned long long>(index) > across)
        return CellValue{CellError::Ref};
    const auto at = [&](std::uint32_t aPosition) {
        return kVertical ? table->At(aPosition, 0) : table->At(0, aPosition);
    };
    const auto found = Position(along, wanted, approximate ? 1 : 0, at);
    if (!found)
        return CellValue{CellError::NA};
    // The index counts from 1, so 1 returns the searched column or row itself.
    const auto column = static_cast<std::uint32_t>(index - 1);
    CellValue result = kVertical ? table->At(*found, column) : table->At(column, *found);
    // An empty cell that is found comes back as 0, not as an empty value.
    return IsEmptyValue(result) ? CellValue{0.0} : result;
}

Operand Match(CallContext& aContext, Arguments anArguments)
{
    const CellValue wanted = aContext.Scalar(anArguments[0]);
    if (IsError(wanted))
        return wanted;
    const auto list = Grid::Of(aContext, anArguments[1]);
    // Only a single row or a single column has positions to count; a block of cells gives #N/A.
    if (!list || (list->Rows() != 1 && list->Columns() != 1))
        return CellValue{CellError::NA};
    double type = 1;
    if (const auto error = NumberArgument(aContext, anArguments, 2, type, 1))
        return CellValue{*error};
    // Only the sign of the type counts, so 0.5 searches like 1.
    const int order = type > 0 ? 1 : type < 0 ? -1 : 0;
    const bool vertical = list->Columns() == 1;
    const auto found = Position(vertical ? list->Rows() : list->Columns(), wanted, order,
                                [&](std::uint32_t anAt) { return vertical ? list->At(anAt, 0) : list->At(0, anAt); });
    // Position counts from 0 and MATCH from 1.
    return found ? CellValue{static_cast<double>(*found + 1)} : CellValue{CellError::NA};
}

// INDEX(reference or array, row, [column]): a reference gives a reference (a row or column of it
// when one index is 0), so A1:INDEX(...) works.
Operand Index(CallContext& aContext, Arguments anArguments)
{
    const auto grid = Grid::Of(aContext, anArguments[0]);
    if (!grid)
        return CellValue{CellError::Ref};
    long long row = 0;
    long long column = 0;
    if (const auto error = IntegerArgument(aContext, anArguments, 1, row))
        return CellValue{*error};
    if (const auto error = IntegerArgument(aContext, anArguments, 2, column))
        return CellValue{*error};
    // One index into a single row counts along it.
    if (grid->Rows() == 1 && anArguments.size() < 3) {
        // INDEX(A1:E1,3) arrives as row 3 and becomes row 0, column 3, which picks C1; without the
        // exchange, row 3 would be outside the single row.
        column = row;
        row = 0;
    }
    // The signs are tested first, so the casts to unsigned see no negative number.
    if (row < 0 || column < 0 || static_cast<unsigned long long>(row) > grid->Rows() ||
        static_cast<unsigned long long>(column) > grid->Columns())
        return CellValue{CellError::Ref};
    const ReferenceValue* reference = grid->Reference();
    if (reference) {
        // A copy is narrowed, and an index of 0 leaves its axis at full extent. For B2:D5, row 2
        // and column 0 set both row bounds to the third sheet row and keep the columns, giving
        // B3:D3.
        ReferenceValue picked = *reference;
        CellArea& area = picked.first.area;
        if (row > 0)
            area.firstRow = area.lastRow = reference->first.area.firstRow + static_cast<std::uint32_t>(row - 1);
        if (column > 0)
            area.firstColumn = area.lastColumn =
                reference->first.area.firstColumn + static_cast<std::uint32_t>(column - 1);
        return picked;
    }
    // Without a reference behind the grid, an index of 0 cannot give a whole row or column; it is
    // accepted only where the grid holds one value.
    if (row == 0 || column == 0) {
        if (grid->Rows() == 1 && grid->Columns() == 1)
            return grid->At(0, 0);
        return CellValue{CellError::Value};
    }
    return grid->At(static_cast<std::uint32_t>(row - 1), static_cast<std::uint32_t>(column - 1));
}

Operand Choose(CallContext& aContext, Arguments anArguments)
{
    double number = 0;
    if (const auto error = NumberArgument(aContext, anArguments, 0, number))
        return CellValue{*error};
    // The fraction is dropped, so 2.9 chooses the second value.
    const double index = std::trunc(number);
    // The index itself is argument 0, so choice n is argument n and the argument count is the
    // first number too large: CHOOSE(3,A1,B1) has three arguments and gives #VALUE!.
    if (index < 1 || index >= static_cast<double>(anArguments.size()))
        return CellValue{CellError::Value};
    Operand& chosen = anArguments[static_cast<std::size_t>(index)];
    if (std::holds_alternative<MissingArgument>(chosen))
        return CellValue{0.0};
    // Handed on as an operand, so a chosen reference remains a reference for the function around
    // it.
    return std::move(chosen);
}

// ROW and COLUMN: of the reference's first cell, or of the formula's own cell.
template <bool kRow>
Operand Place(CallContext& aContext, Arguments anArguments)
{
    // Stored rows and columns count from 0, hence the 1 added here and below.
    if (!IsGiven(anArguments, 0))
        return CellValue{static_cast<double>((kRow ? aContext.Cell().row : aContext.Cell().column) + 1)};
    const ReferenceValue* reference = std::get_if<ReferenceValue>(&anArguments[0]);
    if (!reference)
        return CellValue{CellError::Value};
    const CellArea& area = reference->first.area;
    return CellValue{static_cast<double>((kRow ? area.firstRow : area.firstColumn) + 1)};
}

template <bool kRows>
Operand Size(CallContext& aContext, Arguments anArguments)
{
    // References and arrays are measured without reading their contents, so ROWS of a cell that
    // holds an error is still 1. Only a plain value is looked at, to pass its error on.
    if (const ReferenceValue* reference = std::get_if<ReferenceValue>(&anArguments[0])) {
        if (reference->AreaCount() != 1)
            return CellValue{CellError::Ref};
        const CellArea& area = reference->first.area;
        return CellValue{static_cast<double>(kRows ? area.RowCount() : area.ColumnCount())};
    }
    if (const ArrayValue* array = std::get_if<ArrayValue>(&anArguments[0]))
        return CellValue{static_cast<double>(kRows ? array->rows : array->columns)};
    const CellValue value = aContext.Scalar(anArguments[0]);
    return IsError(value) ? value : CellValue{1.0};
}

// OFFSET(reference, rows, columns, [height], [width]): a reference moved and resized; #REF! when it
// leaves the sheet.
Operand Offset(CallContext& aContext, Arguments anArguments)
{
    const ReferenceValue* reference = std::get_if<ReferenceValue>(&anArguments[0]);
    if (!reference)
        return CellValue{CellError::Value};
    if (reference->AreaCount() != 1)
        return CellValue{CellError::Ref};
    const CellArea& base = reference->first.area;
    long long rows = 0;
    long long columns = 0;
    // Height and width start as the reference's own size and keep it when those arguments are not
    // given.
    long long height = static_cast<long long>(base.RowCount());
    long long width = static_cast<long long>(base.ColumnCount());
    if (const auto error = IntegerArgument(aContext, anArguments, 1, rows))
        return CellValue{*error};
    if (const auto error = IntegerArgument(aContext, anArguments, 2, columns))
        return CellValue{*error};
    if (IsGiven(anArguments, 3))
        if (const auto error = IntegerArgument(aContext, anArguments, 3, height))
            return CellValue{*error};
    if (IsGiven(anArguments, 4))
        if (const auto error = IntegerArgument(aContext, anArguments, 4, width))
            return CellValue{*error};
    // A size of 0 names no cells. It is refused here because the corner arithmetic below expects a
    // positive or a negative size.
    if (height == 0 || width == 0)
        return CellValue{CellError::Ref};
    // A negative height or width reaches up or left from the moved corner.
    long long firstRow = base.firstRow + rows;
    // Signed 64-bit arithmetic lets a move above or left of the sheet show as a negative number,
    // which the bounds check then catches.
    long long firstColumn = base.firstColumn + columns;
    // The corner cell is part of the area, hence the 1 taken off or added. From zero-based row 9,
    // height 3 ends at row 11, and height -3 ends at 9 - 3 + 1 = 7, which the swap turns into rows
    // 7 to 9.
    long long lastRow = firstRow + height + (height > 0 ? -1 : 1);
    long long lastColumn = firstColumn + width + (width > 0 ? -1 : 1);
    if (lastRow < firstRow)
        std::swap(firstRow, lastRow);
    if (lastColumn < firstColumn)
        std::swap(firstColumn, lastColumn);
    // This must come before the casts to 32 bits below, which would turn a negative row into a
    // large one.
    if (firstRow < 0 || firstColumn < 0 || lastRow >= kMaxRows || lastColumn >= kMaxColumns)
        return CellValue{CellError::Ref};
    ReferenceValue moved = *reference;
    moved.first.area = CellArea{static_cast<std::uint32_t>(firstRow), static_cast<std::uint32_t>(firstColumn),
                                static_cast<std::uint32_t>(lastRow), static_cast<std::uint32_t>(lastColumn)};
    // The area depends on computed values and cannot be read off the formula, so the context is
    // told of it on each evaluation that gets this far.
    aContext.NoteDynamicReference(moved.first);
    return moved;
}

// The sheet part of an A1 reference text: Sheet2!A1 or 'My Sheet'!A1 ('' is a quote in the name).
std::optional<std::uint32_t> SheetOfText(CallContext& aContext, std::string_view& aText)
{
    // The last "!" is the separator, because a quoted sheet name may contain one itself. Text
    // without one refers to the formula's own sheet.
    const std::size_t bang = aText.rfind('!');
    if (bang == std::string_view::npos)
        return aContext.Sheet();
    std::string_view sheet = aText.substr(0, bang);
    // The caller's view is shortened in place, leaving just the cells for ParseA1Area.
    aText.remove_prefix(bang + 1);
    std::string name;
    if (sheet.size() >= 2 && sheet.front() == '\'' && sheet.back() == '\'') {
        sheet = sheet.substr(1, sheet.size() - 2);
        for (std::size_t at = 0; at < sheet.size(); ++at) {
            // Inside the quotes a quote must be doubled: 'It''s'!A1 names the sheet It's, while a
            // single one makes the text invalid. The extra step below skips the second of the
            // pair.
            if (sheet[at] == '\'' && (at + 1 >= sheet.size() || sheet[at + 1] != '\''))
                return std::nullopt;
            name += sheet[at];
            if (sheet[at] == '\'')
                ++at;
        }
    } else {
        name = sheet;
    }
    return aContext.Cells().FindSheet(name);
}

// INDIRECT(text, [A1 style]): references in A1 style, with or without a sheet; R1C1 style is not
// read here and gives #REF!, as a text that names no cells does.
Operand Indirect(CallContext& aContext, Arguments anArguments)
{
    std::string text;
    if (const auto error = TextArgument(aContext, anArguments, 0, text))
        return CellValue{*error};
    bool a1 = true;
    if (const auto error = BooleanArgument(aContext, anArguments, 1, a1, true))
        return CellValue{*error};
    if (!a1)
        return CellValue{CellError::Ref};
    std::string_view rest = text;
    const auto sheet = SheetOfText(aContext, rest);
    // The cells are parsed only once the sheet is known; an unknown sheet and unreadable cells
    // both end in #REF!.
    const auto area = sheet ? ParseA1Area(rest) : std::nullopt;
    if (!area)
        return CellValue{CellError::Ref};
    // First and last sheet are the same and the list of further areas is empty, so the result is
    // one area on one sheet.
    ReferenceValue reference{SheetArea{*sheet, *sheet, *area}, {}};
    aContext.NoteDynamicReference(reference.first);
    return reference;
}

// The two flags after OFFSET and INDIRECT mark them as volatile and as making references from
// values. Functions that take their cells from references already in the formula leave both off.
constexpr FunctionSpec kLookup[] = {
    {"VLOOKUP", 3, 4, Lookup<true>},
    {"HLOOKUP", 3, 4, Lookup<false>},
    {"MATCH", 2, 3, Match},
    {"INDEX", 2, 4, Index},
    {"CHOOSE", 2, 255, Choose},
    {"ROW", 0, 1, Place<true>},
    {"COLUMN", 0, 1, Place<false>},
    {"ROWS", 1, 1, Size<true>},
    {"COLUMNS", 1, 1, Size<false>},
    {"OFFSET", 3, 5, Offset, true, true},
    {"INDIRECT", 1, 2, Indirect, true, true},
};

} // namespace

std::span<const FunctionSpec> LookupFunctions() { return kLookup; }

} // namespace wbs::calc
