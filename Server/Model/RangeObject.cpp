/*
 * Answers the calls a script makes on a range of cells: values, formats, sizes, merging, comments,
 * copying, and the further ranges derived from it. Call first offers a member to Related (those
 * that yield another range), then to Formatting, and only then runs its own switch. The areas are
 * held in mAreas and the first of them in mArea; some members work on all areas, others on the
 * first alone. Rows, Columns and Cells keep the areas and change just mCounting, which steers
 * Count, Enumerate, PickItem and AutoFit. Positions are 0-based inside and 1-based towards
 * scripts.
 */
#include "Server/Model/RangeObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ItemEnumerator.h"
#include "Server/Com/ResultValue.h"
#include "Server/Com/VariantCoercion.h"
#include "Server/Com/WideText.h"
#include "Server/Model/BordersObject.h"
#include "Server/Model/CommentsObject.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/FontObject.h"
#include "Server/Model/InteriorObject.h"
#include "Server/Model/NamesObject.h"
#include "Server/Model/Parameters.h"
#include "Server/Model/RangeNavigation.h"
#include "Server/Formula/Utf16Length.h"
#include "Server/Workbook/CellReference.h"
#include "Server/Workbook/Dimensions.h"
#include "Server/Workbook/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace wbs {
namespace {

// The text a cell shows; a date of a 1904 workbook shown as the day it is.
std::string ShownText(const CellValueView& aValue, const CellFormat& aFormat, bool aDate1904)
{
    const double* number = std::get_if<double>(&aValue);
    // Day numbers of the 1904 date system run 1462 behind those of the 1900 system: 0 there is 1
    // January 1904, which is 1462 here. Only a number under a date format is shifted; a plain 5
    // has to stay 5.
    if (number && aDate1904 && aFormat.numberFormat != kGeneralFormat && IsDateFormat(aFormat.numberFormat))
        return FormattedText(*number + 1462, aFormat.numberFormat);
    return FormattedText(ToValue(aValue), aFormat.numberFormat);
}

using com::kGet;
using com::kMethod;
using com::kPut;
using com::Member;
using quillmark::ole::UniqueVariant;

// The order of the names in these lists fixes the index under which the methods read each
// argument.
constexpr std::string_view kValueParameters[] = {"RangeValueDataType"};
constexpr std::string_view kOffsetParameters[] = {"RowOffset", "ColumnOffset"};
constexpr std::string_view kResizeParameters[] = {"RowSize", "ColumnSize"};
constexpr std::string_view kEndParameters[] = {"Direction"};
// GetAddress reads these by position: 2 is the style, 3 External and 4 RelativeTo, so the order
// must not change without it.
constexpr std::string_view kAddressParameters[] = {"RowAbsolute", "ColumnAbsolute", "ReferenceStyle", "External",
                                                   "RelativeTo"};
constexpr std::string_view kCopyParameters[] = {"Destination"};
constexpr std::string_view kMergeParameters[] = {"Across"};
constexpr std::string_view kAddCommentParameters[] = {"Text"};

// The number after a parameter list says how many leading parameters are required, as for Item and
// End. A member added here also needs a case in Related, Formatting or Call, or calling it ends in
// DISP_E_MEMBERNOTFOUND.
constexpr Member kRangeMembers[] = {
    {"_Default", dispid::kDefault, kGet | kPut, parameters::kCell},
    {"Application", dispid::kApplication, kGet},
    {"Parent", dispid::kParent, kGet},
    {"Value", dispid::kValue, kGet | kPut, kValueParameters},
    {"Value2", dispid::kValue2, kGet | kPut},
    {"Formula", dispid::kFormula, kGet | kPut},
    {"FormulaR1C1", dispid::kFormulaR1C1, kGet | kPut},
    {"Text", dispid::kText, kGet},
    {"NumberFormat", dispid::kNumberFormat, kGet | kPut},
    {"Item", dispid::kItem, kGet | kPut, parameters::kCell, 1},
    {"Count", dispid::kCount, kGet},
    {"Row", dispid::kRow, kGet},
    {"Column", dispid::kColumn, kGet},
    {"Cells", dispid::kCells, kGet},
    {"Rows", dispid::kRows, kGet},
    {"Columns", dispid::kColumns, kGet},
    {"EntireRow", dispid::kEntireRow, kGet},
    {"EntireColumn", dispid::kEntireColumn, kGet},
    {"Offset", dispid::kOffset, kGet, kOffsetParameters},
    {"Resize", dispid::kResize, kGet, kResizeParameters},
    {"End", dispid::kEnd, kGet, kEndParameters, 1},
    {"CurrentRegion", dispid::kCurrentRegion, kGet},
    {"Address", dispid::kAddress, kGet, kAddressParameters},
    {"ClearContents", dispid::kClearContents, kMethod},
    {"Calculate", dispid::kCalculate, kMethod},
    {"ClearFormats", dispid::kClearFormats, kMethod},
    {"Clear", dispid::kClear, kMethod},
    {"Copy", dispid::kCopy, kMethod, kCopyParameters},
    {"AutoFit", dispid::kAutoFit, kMethod},
    {"Select", dispid::kSelect, kMethod},
    {"Activate", dispid::kActivate, kMethod},
    {"Merge", dispid::kMerge, kMethod, kMergeParameters},
    {"UnMerge", dispid::kUnMerge, kMethod},
    {"MergeCells", dispid::kMergeCells, kGet | kPut},
    {"HorizontalAlignment", dispid::kHorizontalAlignment, kGet | kPut},
    {"VerticalAlignment", dispid::kVerticalAlignment, kGet | kPut},
    {"WrapText", dispid::kWrapText, kGet | kPut},
    {"Hidden", dispid::kHidden, kGet | kPut},
    {"ColumnWidth", dispid::kColumnWidth, kGet | kPut},
    {"RowHeight", dispid::kRowHeight, kGet | kPut},
    {"Height", dispid::kHeight, kGet},
    {"Width", dispid::kWidth, kGet},
    {"Font", dispid::kFont, kGet},
    {"Interior", dispid::kInterior, kGet},
    {"Borders", dispid::kBorders, kGet},
    {"Comment", dispid::kComment, kGet},
    {"AddComment", dispid::kAddComment, kMethod, kAddCommentParameters},
    {"ClearComments", dispid::kClearComments, kMethod},
    {"Name", dispid::kName, kGet | kPut},
    {"_NewEnum", dispid::kNewEnum, kGet | kMethod},
};

// Larger changes would make millions of cells; the application itself refuses far less.
constexpr std::uint64_t kMaxChangedCells = std::uint64_t{1} << 20;

constexpr LONG kReferenceA1 = 1;       // xlA1
constexpr LONG kReferenceR1C1 = -4150; // xlR1C1

// The values Formatting accepts when an alignment is written; others are refused. The lists
// differ: 1 passes for the horizontal alignment but not for the vertical one.
constexpr LONG kHorizontalAlignments[] = {1, -4131, -4108, -4152, 5, -4130, 7, -4117};
constexpr LONG kVerticalAlignments[] = {-4160, -4108, -4107, -4130, -4117};

// One value for all, or nothing when they differ.
template <class T>
class CommonValue {
public:
    // The first value becomes the one to compare with, and a single different one marks the whole
    // as mixed for good, whatever follows.
    void Add(const T& aValue)
    {
        if (!mSeen) {
            mValue = aValue;
            mSeen = true;
        } else if (!(mValue == aValue)) {
            mMixed = true;
        }
    }
    // Nothing comes back in two cases: the values differ, or none was added.
    std::optional<T> Result() const { return mSeen && !mMixed ? std::optional<T>(mValue) : std::nullopt; }
    bool Mixed() const { return mMixed; }

private:
    // Has no meaning until mSeen is set; without that flag the initial 0 or empty text would pass
    // for a value that was read.
    T mValue{};
    bool mSeen = false;
    bool mMixed = false;
};

// A 1-based position (row or column) relative to a range's first, checked against the sheet.
std::uint32_t Offset(std::uint32_t aFirst, LONG anIndex, std::uint32_t aLimit)
{
    // Computed in 64 signed bits so that a negative result shows instead of wrapping. An index may
    // leave the range as long as it stays on the sheet: from row 3 (aFirst 2), index 0 gives
    // position 1, the row above, while index -2 gives -1 and is refused.
    const std::int64_t position = std::int64_t{aFirst} + anIndex - 1;
    if (position < 0 || position >= aLimit)
        throw com::Refusal();
    return static_cast<std::uint32_t>(position);
}

// A 0-based position moved by anOffset, checked against the sheet.
std::uint32_t Moved(std::uint32_t aPosition, LONG anOffset, std::uint32_t aLimit)
{
    // The added 1 cancels the one Offset takes away, so a move by 0 stays in place.
    return Offset(aPosition, anOffset + 1, aLimit);
}

// The row comes first among the arguments but the column first in the text: row 0, column 1 with
// only the row absolute reads "B$1".
std::string CellAddressText(std::uint32_t aRow, std::uint32_t aColumn, bool aRowAbsolute, bool aColumnAbsolute)
{
    return (aColumnAbsolute ? "$" : "") + ColumnName(aColumn) + (aRowAbsolute ? "$" : "") + std::to_string(aRow + 1);
}

std::string R1C1Text(std::uint32_t aRow, std::uint32_t aColumn)
{
    return "R" + std::to_string(aRow + 1) + "C" + std::to_string(aColumn + 1);
}

// Spanning all rows is what makes an area whole columns. An area covering the entire sheet passes
// this test and IsWholeRows alike, so callers that must tell the two apart check both.
bool IsWholeColumns(const CellArea& anArea) { return anArea.firstRow == 0 && anArea.lastRow == kMaxRows - 1; }

bool IsWholeRows(const CellArea& anArea) { return anArea.firstColumn == 0 && anArea.lastColumn == kMaxColumns - 1; }

std::string AreaText(const CellArea& anArea, bool aRowAbsolute, bool aColumnAbsolute, LONG aStyle)
{
    if (aStyle == kReferenceR1C1) {
        const std::string first = R1C1Text(anArea.firstRow, anArea.firstColumn);
        return anArea.IsSingleCell() ? first : first + ":" + R1C1Text(anArea.lastRow, anArea.lastColumn);
    }
    // Whole columns and rows read as the application writes them: "$B:$B", "$3:$5".
    if (IsWholeColumns(anArea) && !IsWholeRows(anArea))
        return (aColumnAbsolute ? "$" : "") + ColumnName(anArea.firstColumn) + ":" + (aColumnAbsolute ? "$" : "") +
               ColumnName(anArea.lastColumn);
    if (IsWholeRows(anArea) && !IsWholeColumns(anArea))
        return (aRowAbsolute ? "$" : "") + std::to_string(anArea.firstRow + 1) + ":" + (aRowAbsolute ? "$" : "") +
               std::to_string(anArea.lastRow + 1);
    // The entire sheet also ends up here, since it is whole rows and whole columns at once and
    // neither short form above applies; it is written by its two corners.
    const std::string first = CellAddressText(anArea.firstRow, anArea.firstColumn, aRowAbsolute, aColumnAbsolute);
    if (anArea.IsSingleCell())
        return first;
    return first + ":" + CellAddressText(anArea.lastRow, anArea.lastColumn, aRowAbsolute, aColumnAbsolute);
}

// Bounds are inclusive, so one shared cell is enough: A1:B2 overlaps B2:C3, but not its mere
// neighbour C1:C2.
bool Overlap(const CellArea& aLeft, const CellArea& aRight)
{
    return aLeft.firstRow <= aRight.lastRow && aRight.firstRow <= aLeft.lastRow &&
           aLeft.firstColumn <= aRight.lastColumn && aRight.firstColumn <= aLeft.lastColumn;
}

// An area contains itself, as equal bounds pass.
bool Contains(const CellArea& anOuter, const CellArea& anInner)
{
    return anOuter.firstRow <= anInner.firstRow && anInner.lastRow <= anOuter.lastRow &&
           anOuter.firstColumn <= anInner.firstColumn && anInner.lastColumn <= anOuter.lastColumn;
}

// The width, in characters of the default font, that a text takes in a font: no font metrics
// are at hand here, so each character counts as one digit of the font's size.
double TextWidth(std::string_view aText, const Font& aFont)
{
    std::size_t characters = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so "é" with its
    // two bytes is one character.
    for (unsigned char byte : aText)
        characters += (byte & 0xC0) != 0x80 ? 1 : 0;
    // A size of 10 points is the measure: five characters in bold at 20 points take 5 * 20 / 10 *
    // 1.1 = 11.
    return static_cast<double>(characters) * aFont.sizePoints / 10.0 * (aFont.bold ? 1.1 : 1.0);
}

template <class T>
void SetCommon(UniqueVariant& aResult, const CommonValue<T>& aValue)
{
    // Null tells the script that the cells do not share one value, as distinct from an empty text
    // or 0.
    const std::optional<T> common = aValue.Result();
    if (!common)
        return com::SetNull(aResult);
    // The last branch casts to LONG and would cut the fraction off a double, so the width and
    // height getters set their result with SetNumber themselves.
    if constexpr (std::is_same_v<T, bool>)
        com::SetBool(aResult, *common);
    else if constexpr (std::is_same_v<T, std::string>)
        com::SetText(aResult, *common);
    else
        com::SetLong(aResult, static_cast<LONG>(*common));
}

} // namespace

std::string AbsoluteAddress(const CellArea& anArea) { return AreaText(anArea, true, true, kReferenceA1); }

// The limit holds for one area, not for the sum of a range's areas: 1024 rows by 1024 columns just
// pass, one more row is refused.
void CheckCellLimit(const CellArea& anArea)
{
    if (anArea.CellCount() > kMaxChangedCells)
        throw com::Refusal();
}

RangeObject::RangeObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                         WorkbookDocument::SheetId aSheet, CellArea anArea, RangeCounting aCounting)
    : RangeObject(std::move(anApplication), std::move(aWorkbook), aSheet, std::vector<CellArea>{anArea}, aCounting)
{}

// anAreas must not be empty, as front() of an empty vector is undefined. mArea is taken from
// mAreas because anAreas has already been moved from, so mAreas has to be initialised before it.
RangeObject::RangeObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                         WorkbookDocument::SheetId aSheet, std::vector<CellArea> anAreas, RangeCounting aCounting)
    : ModelObject(kRangeMembers, "Range", std::move(anApplication), std::move(aWorkbook), aSheet),
      mAreas(std::move(anAreas)), mArea(mAreas.front()), mCounting(aCounting)
{}

com::MemberTable RangeObject::MemberList() { return kRangeMembers; }

quillmark::ole::ComPtr<IDispatch> RangeObject::Make(CellArea anArea, RangeCounting aCounting) const
{
    return com::MakeObject<RangeObject>(mApplication, mWorkbook, *mSheet, anArea, aCounting);
}

void RangeObject::Call(const Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
                       UniqueVariant& aResult)
{
    // The object keeps the sheet's id and asks for its current index at each call; the index is
    // not stored between calls.
    const std::uint32_t sheet = SheetIndex();
    const bool put = anAccess == kPut;
    // Both return true once they have dealt with the member, and then aResult is already set or
    // the change made.
    if (Related(aMember, anArguments, aResult) || Formatting(aMember, anAccess, anArguments, aResult))
        return;
    switch (aMember.id) {
    case dispid::kDefault: return Default(anAccess, anArguments, aResult);
    case dispid::kItem: return Item(anAccess, anArguments, aResult);
    case dispid::kApplication: return SetApplication(aResult);
    case dispid::kParent: return SetWorksheet(aResult);
    case dispid::kValue:
    case dispid::kValue2:
    case dispid::kFormula:
    case dispid::kFormulaR1C1: {
        const ValueKind kind = aMember.id == dispid::kValue     ? ValueKind::Value
                               : aMember.id == dispid::kValue2  ? ValueKind::Value2
                               : aMember.id == dispid::kFormula ? ValueKind::Formula
                                                                : ValueKind::FormulaR1C1;
        if (put)
            return PutValues(anArguments, kind); // a formula written is typed in, as a value is
        // Reading answers the first area alone, while PutValues writes to every area.
        return ReadValues(*mWorkbook, sheet, mArea, kind, aResult);
    }
    case dispid::kText: return GetText(aResult);
    case dispid::kColumnWidth: return put ? PutColumnWidth(anArguments) : GetColumnWidth(aResult);
    case dispid::kRowHeight: return put ? PutRowHeight(anArguments) : GetRowHeight(aResult);
    case dispid::kHidden: return Hidden(anAccess, anArguments, aResult);
    // Places and counts are Longs, sizes Doubles, as the application answers them.
    case dispid::kColumn: return com::SetLong(aResult, static_cast<LONG>(mArea.firstColumn + 1));
    case dispid::kRow: return com::SetLong(aResult, static_cast<LONG>(mArea.firstRow + 1));
    case dispid::kCount: return com::SetLong(aResult, static_cast<LONG>(Count()));
    case dispid::kHeight: return com::SetNumber(aResult, HeightPoints());
    case dispid::kWidth: return com::SetNumber(aResult, WidthPoints());
    case dispid::kAddress: return GetAddress(anArguments, aResult);
    case dispid::kFont:
        // Font, Interior and Borders are given all the areas, not just the first.
        return com::SetObject(aResult, com::MakeObject<FontObject>(mApplication, mWorkbook, *mSheet, mAreas));
    case dispid::kInterior:
        return com::SetObject(aResult, com::MakeObject<InteriorObject>(mApplication, mWorkbook, *mSheet, mAreas));
    case dispid::kBorders:
        return com::SetObject(aResult, com::MakeObject<BordersObject>(mApplication, mWorkbook, *mSheet, mAreas));
    case dispid::kNewEnum: return Enumerate(aResult);
    // Looks at the first cell of the first area, however large the range is.
    case dispid::kComment: return SetComment(aResult, mApplication, mWorkbook, *mSheet, mArea.TopLeft());
    case dispid::kAddComment: return AddComment(anArguments, aResult);
    case dispid::kName: return put ? NameRange(*this, anArguments.NewText()) : SetNameOfRange(aResult, mApplication, *this);
    case dispid::kClearComments:
        for (const CellArea& area : mAreas)
            mWorkbook->DeleteComments(sheet, area);
        return;
    case dispid::kClearContents:
        for (const CellArea& area : mAreas)
            mWorkbook->ClearContents(sheet, area);
        return;
    case dispid::kCalculate:
        for (const CellArea& area : mAreas)
            mWorkbook->CalculateArea(sheet, area);
        return;
    case dispid::kClearFormats:
        for (const CellArea& area : mAreas)
            mWorkbook->ClearFormats(sheet, area);
        return;
    case dispid::kClear: return Clear();
    case dispid::kCopy: return CopyTo(anArguments);
    case dispid::kAutoFit: return AutoFit();
    case dispid::kSelect: return Select(false);
    case dispid::kActivate: return Select(true);
    case dispid::kMerge: return Merge(anArguments);
    case dispid::kUnMerge: return UnMerge();
    case dispid::kMergeCells:
        if (!put)
            return GetMergeCells(aResult);
        return anArguments.NewBool() ? Merge(anArguments) : UnMerge();
    // Reached by a member that is in the table but has no case here, in Related or in Formatting.
    default: throw com::DispatchFault(DISP_E_MEMBERNOTFOUND);
    }
}

// Answers the members that yield another range; false leaves the member to Call. Apart from Cells,
// Rows and Columns, they start from the first area and give a range of one area.
bool RangeObject::Related(const Member& aMember, const com::InvokeArguments& anArguments, UniqueVariant& aResult)
{
    switch (aMember.id) {
    case dispid::kCells:
    case dispid::kRows:
    case dispid::kColumns:
        // Same cells, counted differently: for A1:C2, Cells counts 6, Rows 2 and Columns 3.
        com::SetObject(aResult,
                       com::MakeObject<RangeObject>(mApplication, mWorkbook, *mSheet, mAreas, CountingOf(aMember.id)));
        return true;
    case dispid::kEntireRow:
        // Counted by rows, so the EntireRow of B2:C3 has a Count of 2 rather than the number of
        // all cells in rows 2 and 3.
        com::SetObject(aResult, Make(CellArea{mArea.firstRow, 0, mArea.lastRow, kMaxColumns - 1}, RangeCounting::Rows));
        return true;
    case dispid::kEntireColumn:
        com::SetObject(aResult,
                       Make(CellArea{0, mArea.firstColumn, kMaxRows - 1, mArea.lastColumn}, RangeCounting::Columns));
        return true;
    case dispid::kOffset: {
        // An omitted offset is 0. All four edges are moved and checked, so a range that would
        // leave the sheet even in part is refused, not cut off: Offset(-1) from A1 fails.
        const LONG rows = anArguments.OptionalLong(0).value_or(0);
        const LONG columns = anArguments.OptionalLong(1).value_or(0);
        com::SetObject(
            aResult,
            Make(CellArea{Moved(mArea.firstRow, rows, kMaxRows), Moved(mArea.firstColumn, columns, kMaxColumns),
                          Moved(mArea.lastRow, rows, kMaxRows), Moved(mArea.lastColumn, columns, kMaxColumns)}));
        return true;
    }
    case dispid::kResize: {
        // An omitted size keeps the present one: Resize(2) on B2:D2 gives B2:D3.
        const LONG rows = anArguments.OptionalLong(0).value_or(static_cast<LONG>(mArea.RowCount()));
        const LONG columns = anArguments.OptionalLong(1).value_or(static_cast<LONG>(mArea.ColumnCount()));
        // Offset alone would let a size of 0 through whenever the range does not start at the
        // sheet's edge, and the last row or column would then lie before the first.
        if (rows < 1 || columns < 1)
            throw com::Refusal();
        com::SetObject(aResult, Make(CellArea{mArea.firstRow, mArea.firstColumn, Offset(mArea.firstRow, rows, kMaxRows),
                                              Offset(mArea.firstColumn, columns, kMaxColumns)}));
        return true;
    }
    case dispid::kEnd: {
        const std::optional<Direction> direction = DirectionFrom(anArguments.RequiredLong(0));
        if (!direction)
            throw com::Refusal();
        // The move starts from the first cell of the first area and ends in a single cell,
        // whatever the size of the range.
        const CellAddress end = EndOf(*mWorkbook, SheetIndex(), mArea.TopLeft(), *direction);
        com::SetObject(aResult, Make(CellArea::Single(end.row, end.column)));
        return true;
    }
    case dispid::kCurrentRegion:
        com::SetObject(aResult, Make(CurrentRegionOf(*mWorkbook, SheetIndex(), mArea)));
        return true;
    default: return false;
    }
}

// Answers the number format, alignments and wrapping, and returns false for other members. A write
// goes to every area; a read compares the formats of the first area and gives Null when they
// differ.
bool RangeObject::Formatting(const Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
                             UniqueVariant& aResult)
{
    const std::uint32_t sheet = SheetIndex();
    const bool put = anAccess == kPut;
    const auto change = [&](const std::function<void(CellFormat&, Font&)>& aChange) {
        for (const CellArea& area : mAreas) {
            CheckCellLimit(area);
            mWorkbook->ChangeFormats(sheet, area, aChange);
        }
    };
    // Throws for a value not in the list, and is called before change, so a refused value alters
    // no cell.
    const auto choice = [&](std::span<const LONG> aChoices) {
        const LONG value = anArguments.NewLong();
        if (std::ranges::find(aChoices, value) == aChoices.end())
            throw com::Refusal();
        return value;
    };
    switch (aMember.id) {
    case dispid::kNumberFormat: {
        if (put) {
            // The length is taken in UTF-16 units, not in bytes of the UTF-8 text: "€" takes three
            // bytes but counts as one. Exactly 255 still passes.
            std::string format = anArguments.NewText();
            // The application keeps formats of up to 255 characters, and so do its files.
            if (format.empty() || formula::Utf16Length(format) > 255)
                throw com::Refusal();
            change([&format](CellFormat& aFormat, Font&) { aFormat.numberFormat = format; });
            return true;
        }
        CommonValue<std::string> common;
        mWorkbook->VisitFormats(sheet, mArea,
                                [&](const CellFormat& aFormat, const Font&) { common.Add(aFormat.numberFormat); });
        SetCommon(aResult, common);
        return true;
    }
    case dispid::kHorizontalAlignment:
    case dispid::kVerticalAlignment: {
        const bool horizontal = aMember.id == dispid::kHorizontalAlignment;
        if (put) {
            const LONG value = horizontal ? choice(kHorizontalAlignments) : choice(kVerticalAlignments);
            // The conditional yields the member itself, not a copy, so the assignment writes to
            // whichever alignment was chosen.
            change([horizontal, value](CellFormat& aFormat, Font&) {
                (horizontal ? aFormat.horizontalAlignment : aFormat.verticalAlignment) = value;
            });
            return true;
        }
        CommonValue<std::int32_t> common;
        mWorkbook->VisitFormats(sheet, mArea, [&](const CellFormat& aFormat, const Font&) {
            common.Add(horizontal ? aFormat.horizontalAlignment : aFormat.verticalAlignment);
        });
        SetCommon(aResult, common);
        return true;
    }
    case dispid::kWrapText: {
        if (put) {
            const bool wrap = anArguments.NewBool();
            change([wrap](CellFormat& aFormat, Font&) { aFormat.wrapText = wrap; });
            return true;
        }
        CommonValue<bool> common;
        mWorkbook->VisitFormats(sheet, mArea,
                                [&](const CellFormat& aFormat, const Font&) { common.Add(aFormat.wrapText); });
        SetCommon(aResult, common);
        return true;
    }
    default: return false;
    }
}

// Without arguments the range's value; with them, the item they pick ("Cells(2, 3)").
void RangeObject::Default(com::MemberAccess anAccess, const com::InvokeArguments& anArguments, UniqueVariant& aResult)
{
    if (anArguments.Any())
        return Item(anAccess, anArguments, aResult);
    if (anAccess == kPut)
        return PutValues(anArguments);
    ReadValues(*mWorkbook, SheetIndex(), mArea, ValueKind::Value, aResult);
}

// Item(2, 3) reads as the cell's range; Item(2, 3) = 5 writes its value.
void RangeObject::Item(com::MemberAccess anAccess, const com::InvokeArguments& anArguments, UniqueVariant& aResult)
{
    // Items are picked relative to the first area. The picked counting goes along into the new
    // range, so an item of Rows is again counted by rows.
    const PickedArea picked = PickItem(mArea, mCounting, anArguments);
    if (anAccess != kPut)
        return com::SetObject(aResult, Make(picked.area, picked.counting));
    // Writes the whole picked area: through Rows, an index picks a full row of the range, not one
    // cell.
    WriteValues(*mWorkbook, SheetIndex(), picked.area, anArguments);
}

void RangeObject::PutValues(const com::InvokeArguments& anArguments, ValueKind aKind)
{
    const std::uint32_t sheet = SheetIndex();
    // A formula for several areas is filled from the first one's first cell, as one typed into a
    // selection of them is.
    for (const CellArea& area : mAreas)
        WriteValues(*mWorkbook, sheet, area, anArguments, aKind, mAreas.front().TopLeft());
}

// For Each gives the cells row by row, area by area, or the rows or the columns of a range
// asked for as such.
void RangeObject::Enumerate(UniqueVariant& aResult) const
{
    // The function captures copies and shared pointers rather than this, so an enumeration goes on
    // after the range object is gone, over the areas it started with.
    com::SetEnumerator(aResult, Count(),
                       [application = mApplication, workbook = mWorkbook, sheet = *mSheet, areas = mAreas,
                        counting = mCounting](std::uint64_t anIndex, UniqueVariant& anItem) {
                           for (const CellArea& area : areas) {
                               // These sizes must add up to Count(), which is passed as the number
                               // of items; a change to one needs the same in the other.
                               const std::uint64_t size = counting == RangeCounting::Rows      ? area.RowCount()
                                                          : counting == RangeCounting::Columns ? area.ColumnCount()
                                                                                               : area.CellCount();
                               // The index runs through all areas, so the size of each one passed
                               // is taken off. With A1:B2 and D1:D3 counted by cells, index 5
                               // becomes 5 - 4 = 1 in the second area, which is D2.
                               if (anIndex >= size) {
                                   anIndex -= size;
                                   continue;
                               }
                               CellArea item = area;
                               const auto at = static_cast<std::uint32_t>(anIndex);
                               switch (counting) {
                               // Only the rows are narrowed; the item keeps the area's columns, so
                               // it is the row within the range and not the sheet's entire row.
                               case RangeCounting::Rows: item.firstRow = item.lastRow = area.firstRow + at; break;
                               case RangeCounting::Columns:
                                   item.firstColumn = item.lastColumn = area.firstColumn + at;
                                   break;
                               case RangeCounting::Cells:
                                   // Dividing by the column count gives the row, the remainder the
                                   // column: index 3 of A1:B2 is row 1, column 1, that is B2.
                                   item = CellArea::Single(
                                       area.firstRow + static_cast<std::uint32_t>(anIndex / area.ColumnCount()),
                                       area.firstColumn + static_cast<std::uint32_t>(anIndex % area.ColumnCount()));
                                   break;
                               }
                               return com::SetObject(
                                   anItem, com::MakeObject<RangeObject>(application, workbook, sheet, item, counting));
                           }
                       });
}

void RangeObject::GetText(UniqueVariant& aResult)
{
    const std::uint32_t sheet = SheetIndex();
    CommonValue<std::string> text;
    CheckCellLimit(mArea);
    // Cells the visit passes over are noticed by comparing this count with the size of the area.
    std::uint64_t visited = 0;
    mWorkbook->VisitCells(sheet, mArea, [&](CellAddress, const CellValueView& aValue, const CellFormat& aFormat) {
        ++visited;
        text.Add(ShownText(aValue, aFormat, mWorkbook->Date1904()));
    });
    // One empty text stands for all the cells not visited. With "x" in A1 and A2 not visited,
    // A1:A2 gives Null; a range without any visited cell gives an empty text instead of Null.
    if (visited < mArea.CellCount())
        text.Add(std::string()); // the cells that hold nothing show nothing
    SetCommon(aResult, text);
}

// Address(RowAbsolute, ColumnAbsolute, ReferenceStyle, External): "$A$1", "A1", "R1C1",
// "[Book1]Sheet1!$A$1"; the areas of a range of several joined by commas.
void RangeObject::GetAddress(const com::InvokeArguments& anArguments, UniqueVariant& aResult) const
{
    // Both default to absolute, so Address without arguments gives "$A$1".
    const bool rowAbsolute = anArguments.OptionalBool(0).value_or(true);
    const bool columnAbsolute = anArguments.OptionalBool(1).value_or(true);
    const LONG style = anArguments.OptionalLong(2).value_or(kReferenceA1);
    if (style != kReferenceA1 && style != kReferenceR1C1)
        throw com::Refusal();
    if (anArguments.Has(4) && style == kReferenceR1C1)
        throw com::Refusal(); // relative R1C1 addresses are not made here
    std::string address;
    for (const CellArea& area : mAreas)
        address += (address.empty() ? "" : ",") + AreaText(area, rowAbsolute, columnAbsolute, style);
    // The workbook and sheet are put once before the whole list, not before each area.
    if (anArguments.OptionalBool(3).value_or(false))
        address = "[" + mWorkbook->Name() + "]" + mWorkbook->SheetName(SheetIndex()) + "!" + address;
    com::SetText(aResult, address);
}

// A hidden column reads as width 0, so a hidden and a visible one side by side normally differ and
// give Null. Only the first area is read.
void RangeObject::GetColumnWidth(UniqueVariant& aResult) const
{
    const std::uint32_t sheet = SheetIndex();
    const auto& hidden = mWorkbook->SheetContent(sheet).hiddenColumns;
    CommonValue<double> width;
    for (std::uint32_t column = mArea.firstColumn; column <= mArea.lastColumn; ++column)
        width.Add(hidden.contains(column) ? 0.0 : mWorkbook->ColumnWidth(sheet, column));
    if (const auto common = width.Result())
        com::SetNumber(aResult, *common);
    else
        com::SetNull(aResult);
}

void RangeObject::PutColumnWidth(const com::InvokeArguments& anArguments)
{
    const std::uint32_t sheet = SheetIndex();
    const double width = anArguments.NewDouble();
    // Checked before the loop, so a refused width leaves every column as it was.
    if (!IsValidColumnWidth(width))
        throw com::Refusal();
    for (std::uint32_t column = mArea.firstColumn; column <= mArea.lastColumn; ++column)
        mWorkbook->SetColumnWidth(sheet, column, SnapColumnWidth(width));
}

// Works as GetColumnWidth does: a hidden row reads as 0, and rows of different heights give Null.
void RangeObject::GetRowHeight(UniqueVariant& aResult) const
{
    const std::uint32_t sheet = SheetIndex();
    const auto& hidden = mWorkbook->SheetContent(sheet).hiddenRows;
    CommonValue<double> height;
    for (std::uint32_t row = mArea.firstRow; row <= mArea.lastRow; ++row)
        height.Add(hidden.contains(row) ? 0.0 : mWorkbook->RowHeight(sheet, row));
    if (const auto common = height.Result())
        com::SetNumber(aResult, *common);
    else
        com::SetNull(aResult);
}

void RangeObject::PutRowHeight(const com::InvokeArguments& anArguments)
{
    const std::uint32_t sheet = SheetIndex();
    const double height = anArguments.NewDouble();
    // As with widths, the refusal comes before the first row is changed.
    if (!IsValidRowHeight(height))
        throw com::Refusal();
    for (std::uint32_t row = mArea.firstRow; row <= mArea.lastRow; ++row)
        mWorkbook->SetRowHeight(sheet, row, SnapRowHeight(height));
}

// Hidden belongs to whole rows or whole columns, as in the application.
void RangeObject::Hidden(com::MemberAccess anAccess, const com::InvokeArguments& anArguments, UniqueVariant& aResult)
{
    const std::uint32_t sheet = SheetIndex();
    // The entire sheet is whole rows and whole columns at once, so it counts as neither here and
    // is refused together with ranges like A1:B2.
    const bool rows = IsWholeRows(mArea) && !IsWholeColumns(mArea);
    if (!rows && !(IsWholeColumns(mArea) && !IsWholeRows(mArea)))
        throw com::Refusal();
    if (anAccess == kPut) {
        const bool hidden = anArguments.NewBool();
        for (const CellArea& area : mAreas)
            mWorkbook->SetHidden(sheet, area, rows, hidden);
        return;
    }
    // The two sets hold the indexes of hidden rows and of hidden columns; the loop below walks the
    // matching dimension, and lines of which just some are hidden give Null.
    const auto& hidden =
        rows ? mWorkbook->SheetContent(sheet).hiddenRows : mWorkbook->SheetContent(sheet).hiddenColumns;
    CommonValue<bool> common;
    for (std::uint32_t line = rows ? mArea.firstRow : mArea.firstColumn;
         line <= (rows ? mArea.lastRow : mArea.lastColumn); ++line)
        common.Add(hidden.contains(line));
    SetCommon(aResult, common);
}

// AutoFit of columns fits each to its longest text, of rows each to its largest font; other
// ranges refuse it, as the application's do.
void RangeObject::AutoFit()
{
    const std::uint32_t sheet = SheetIndex();
    // Columns(...) of a smaller range qualifies through its counting, "B:D" through its shape. The
    // entire sheet qualifies only when it was asked for as rows or columns.
    const bool columns = mCounting == RangeCounting::Columns || (IsWholeColumns(mArea) && !IsWholeRows(mArea));
    const bool rows = mCounting == RangeCounting::Rows || (IsWholeRows(mArea) && !IsWholeColumns(mArea));
    if (!columns && !rows)
        throw com::Refusal();
    // One visit gathers both measures, keyed by column and by row. Lines without any value get no
    // entry, and the two steps below depend on that.
    std::map<std::uint32_t, double> widest;
    std::map<std::uint32_t, double> tallest;
    mWorkbook->VisitCells(
        sheet, mArea, [&](CellAddress anAddress, const CellValueView& aValue, const CellFormat& aFormat) {
            // A cell with a format but no value must not affect the fit.
            if (std::holds_alternative<std::monostate>(aValue))
                return;
            const Font& font = mWorkbook->FontOf(sheet, anAddress);
            const double width = TextWidth(ShownText(aValue, aFormat, mWorkbook->Date1904()), font);
            // operator[] creates a missing entry as 0, so the first width found always takes its
            // place.
            widest[anAddress.column] = std::max(widest[anAddress.column], width);
            // Scaled so that a font of 10 points gives the default row height and one of 20 points
            // twice that.
            tallest[anAddress.row] = std::max(tallest[anAddress.row], font.sizePoints * kDefaultRowHeight / 10.0);
        });
    if (columns)
        for (std::uint32_t column = mArea.firstColumn; column <= mArea.lastColumn; ++column) {
            // A column without values goes back to the default width; any other gets its widest
            // text, up to kMaxColumnWidth.
            const auto found = widest.find(column);
            mWorkbook->SetColumnWidth(sheet, column,
                                      SnapColumnWidth(found == widest.end()
                                                          ? kDefaultColumnWidth
                                                          : std::min(kMaxColumnWidth, found->second)));
        }
    // Goes through the rows found, not through all of the range, so a row without values keeps its
    // height. The result is never below the default height: an 8-point font gives the default.
    if (rows)
        for (const auto& [row, height] : tallest)
            if (row >= mArea.firstRow && row <= mArea.lastRow)
                mWorkbook->SetRowHeight(sheet, row,
                                        SnapRowHeight(std::min(kMaxRowHeight, std::max(height, kDefaultRowHeight))));
}

// Merge(Across): one merged area, or one per row with Across. The first cell keeps its value and
// the others are emptied (the application asks first; nothing asks here). Merged areas the new
// one overlaps are taken into it.
void RangeObject::Merge(const com::InvokeArguments& anArguments)
{
    const std::uint32_t sheet = SheetIndex();
    const bool across = anArguments.OptionalBool(0).value_or(false);
    // A working copy, written back once at the end. As new pieces are added to it, a later area
    // that overlaps an earlier one replaces it, and the stored list holds no two overlapping areas
    // from this call.
    std::vector<CellArea> merged = mWorkbook->SheetContent(sheet).mergedAreas;
    for (const CellArea& area : mAreas) {
        CheckCellLimit(area);
        std::vector<CellArea> pieces;
        if (across)
            for (std::uint32_t row = area.firstRow; row <= area.lastRow; ++row)
                pieces.push_back(CellArea{row, area.firstColumn, row, area.lastColumn});
        else
            pieces.push_back(area);
        for (CellArea piece : pieces) {
            // An overlapped area is dropped whole, not joined to the new one: with A1:B2 merged,
            // merging B2:C3 leaves only B2:C3. This comes before the test for a single cell, so
            // merging one cell still releases a merged area it lies in.
            std::erase_if(merged, [&piece](const CellArea& anOther) { return Overlap(anOther, piece); });
            // A single cell cannot form a merged area; its content is left untouched.
            if (piece.IsSingleCell())
                continue;
            const CellAddress first = piece.TopLeft();
            // Value and formula must be read before ClearContents, which empties the first cell
            // along with the others.
            const CellValue kept = mWorkbook->Value(sheet, first);
            const std::string formula = mWorkbook->Formula(sheet, first);
            // Formula is not empty only for formulas, so the leading "=" decides which of the two
            // is restored.
            const bool hasFormula = !formula.empty() && formula.front() == '=';
            mWorkbook->ClearContents(sheet, piece);
            // A formula is entered again as typed text so that it goes on calculating. A constant
            // is put back as the value it was, without being interpreted anew, so a text like
            // "007" stays a text.
            mWorkbook->Enter(sheet, first, hasFormula ? InterpretTypedText(formula) : CellInput{kept, {}});
            merged.push_back(piece);
        }
    }
    mWorkbook->SetMergedAreas(sheet, std::move(merged));
}

void RangeObject::UnMerge()
{
    const std::uint32_t sheet = SheetIndex();
    // One shared cell is enough to dissolve a merged area, including its cells outside this range.
    std::vector<CellArea> merged = mWorkbook->SheetContent(sheet).mergedAreas;
    for (const CellArea& area : mAreas)
        std::erase_if(merged, [&area](const CellArea& anOther) { return Overlap(anOther, area); });
    mWorkbook->SetMergedAreas(sheet, std::move(merged));
}

// True when the range lies within one merged area, false when it touches none, Null between.
void RangeObject::GetMergeCells(UniqueVariant& aResult) const
{
    const auto& merged = mWorkbook->SheetContent(SheetIndex()).mergedAreas;
    // With A1:B2 merged, A1 lies within it and gives True, D5 touches nothing and gives False, and
    // B2:C2 reaches beyond it and gives Null. Two merged areas side by side give Null for a range
    // across both, since neither contains it alone.
    const bool within = std::ranges::any_of(merged, [this](const CellArea& anArea) { return Contains(anArea, mArea); });
    const bool touches = std::ranges::any_of(merged, [this](const CellArea& anArea) { return Overlap(anArea, mArea); });
    if (within || !touches)
        com::SetBool(aResult, within);
    else
        com::SetNull(aResult);
}

// Copy(Destination): content, formats and comments to the range whose first cell Destination gives, on any
// sheet of any open workbook. Without one the application copies to the clipboard, which does not
// exist here: the call is refused rather than done in part.
void RangeObject::CopyTo(const com::InvokeArguments& anArguments)
{
    const std::optional<VARIANT> destination = anArguments.Optional(0);
    if (!destination)
        throw com::Refusal("Copy needs a Destination here: this server has no clipboard.");
    // The pointer is null when the argument is not a range object of this server. Mismatch is
    // relied on not to return, as target is dereferenced below.
    const RangeObject* target = Implementation<RangeObject>(*destination);
    if (target == nullptr)
        anArguments.Mismatch(0);
    if (mAreas.size() > 1)
        throw com::Refusal(); // the application cannot copy several areas at once either
    try {
        // The target's workbook does the copying, with this one as the source, so the two may
        // differ. Only the first cell of the destination matters, not its size.
        target->Workbook()->CopyCells(*mWorkbook, SheetIndex(), mArea, target->SheetIndex(), target->mArea.TopLeft());
    } catch (const std::out_of_range&) {
        // Turns the exception of the document into the refusal a script gets from the other
        // methods.
        throw com::Refusal();
    }
}

// Select makes the range the selection of its sheet, Activate the active cell (within the
// selection, or the selection itself otherwise); both on the active sheet only, as in the application.
void RangeObject::Select(bool anActivate)
{
    const std::uint32_t sheet = SheetIndex();
    // Being the active sheet of its own workbook is not enough; that workbook must be the
    // application's active one as well.
    if (mWorkbook->ActiveSheet() != sheet || mApplication->ActiveWorkbook() != mWorkbook)
        throw com::Refusal();
    const CellArea selection = mWorkbook->Selection(sheet);
    // The selection stays and just the active cell moves: with A1:C3 selected, activating B2 keeps
    // A1:C3, while activating E5 selects E5 alone.
    if (anActivate && mArea.IsSingleCell() && Contains(selection, mArea))
        return mWorkbook->Select(sheet, selection, mArea.TopLeft());
    // Of a range of several areas, the first becomes the selection, with its first cell active.
    mWorkbook->Select(sheet, mArea, mArea.TopLeft());
}

// AddComment(Text): a comment of one cell, by the application's user; refused where there is one.
void RangeObject::AddComment(const com::InvokeArguments& anArguments, UniqueVariant& aResult)
{
    const std::uint32_t sheet = SheetIndex();
    if (mAreas.size() != 1 || !mArea.IsSingleCell() || mWorkbook->CommentAt(sheet, mArea.TopLeft()) != nullptr)
        throw com::Refusal();
    // Without Text the comment is created empty. The text is checked before anything is stored.
    std::string text = anArguments.OptionalText(0).value_or(std::string());
    CheckCommentText(text);
    mWorkbook->SetComment(sheet, mArea.TopLeft(), CellComment{std::move(text), mApplication->userName});
    // The call answers with the new comment's object, made the same way as for the Comment
    // property.
    SetComment(aResult, mApplication, mWorkbook, *mSheet, mArea.TopLeft());
}

// Contents, formats and comments.
void RangeObject::Clear()
{
    const std::uint32_t sheet = SheetIndex();
    for (const CellArea& area : mAreas) {
        mWorkbook->ClearContents(sheet, area);
        mWorkbook->ClearFormats(sheet, area);
        mWorkbook->DeleteComments(sheet, area);
    }
    // Clearing also dissolves merged areas. It stands after the loop because UnMerge goes through
    // mAreas itself.
    UnMerge();
}

// Column widths are kept in characters, so each is converted to points before it is added; hidden
// columns add nothing. Measures the first area only.
double RangeObject::WidthPoints() const
{
    const std::uint32_t sheet = SheetIndex();
    const auto& hidden = mWorkbook->SheetContent(sheet).hiddenColumns;
    double points = 0;
    for (std::uint32_t column = mArea.firstColumn; column <= mArea.lastColumn; ++column)
        if (!hidden.contains(column))
            points += ColumnWidthPoints(mWorkbook->ColumnWidth(sheet, column));
    return points;
}

// Row heights are in points already and are added without conversion, leaving out hidden rows.
double RangeObject::HeightPoints() const
{
    const std::uint32_t sheet = SheetIndex();
    const auto& hidden = mWorkbook->SheetContent(sheet).hiddenRows;
    double points = 0;
    for (std::uint32_t row = mArea.firstRow; row <= mArea.lastRow; ++row)
        if (!hidden.contains(row))
            points += mWorkbook->RowHeight(sheet, row);
    return points;
}

// Areas are simply added up, so cells that two areas share count twice. A1:B2 with D1:D3 gives 4 +
// 3 = 7 cells, or 2 + 3 = 5 when counted by rows.
std::uint64_t RangeObject::Count() const
{
    std::uint64_t count = 0;
    for (const CellArea& area : mAreas) {
        switch (mCounting) {
        case RangeCounting::Rows: count += area.RowCount(); break;
        case RangeCounting::Columns: count += area.ColumnCount(); break;
        case RangeCounting::Cells: count += area.CellCount(); break;
        }
    }
    return count;
}

// Related passes only Cells, Rows or Columns, so the default stands for Cells.
RangeCounting CountingOf(DISPID aMember)
{
    switch (aMember) {
    case dispid::kRows: return RangeCounting::Rows;
    case dispid::kColumns: return RangeCounting::Columns;
    default: return RangeCounting::Cells;
    }
}

namespace {

// A column given as a number or by its letters ("B").
LONG ColumnIndex(const com::InvokeArguments& anArguments, UINT anIndex)
{
    // The result is 1-based, as Offset expects: "B" parses to 1 and becomes 2. A text that is not
    // column letters falls through to the conversion to a number.
    const UniqueVariant given = anArguments.RequiredValue(anIndex);
    if (given->vt == VT_BSTR)
        if (const std::optional<std::uint32_t> column = ParseColumnLetters(com::Utf8FromBstr(given->bstrVal)))
            return static_cast<LONG>(*column + 1);
    const std::optional<LONG> number = com::AsLong(*given.Get());
    if (!number)
        anArguments.Mismatch(anIndex);
    return *number;
}

// Rows("3:5") and Columns("B:D") or Columns("B"): the lines a text names, relative to the range.
std::optional<PickedArea> PickLines(const CellArea& anArea, RangeCounting aCounting, const VARIANT& anIndex)
{
    // Nothing means that the index does not name lines; PickItem then tries it as a number.
    if (anIndex.vt != VT_BSTR)
        return std::nullopt;
    const std::string text = com::Utf8FromBstr(anIndex.bstrVal);
    if (aCounting == RangeCounting::Columns && text.find(':') == std::string::npos) {
        const std::optional<std::uint32_t> column = ParseColumnLetters(text);
        if (!column)
            return std::nullopt;
        // Letters count from the range's first column, not from the sheet's: in C1:E5, "B" is the
        // second column, which is D.
        const std::uint32_t at = Offset(anArea.firstColumn, static_cast<LONG>(*column) + 1, kMaxColumns);
        return PickedArea{CellArea{anArea.firstRow, at, anArea.lastRow, at}, RangeCounting::Columns};
    }
    const std::optional<CellArea> lines = ParseA1Area(text);
    if (!lines)
        return std::nullopt;
    // The text must name lines of the kind asked for; "B:D" on Rows or a block like "A1:B2" gives
    // nothing.
    if (aCounting == RangeCounting::Rows && IsWholeRows(*lines))
        return PickedArea{
            // Numbers count from the range's first row, and its columns are kept: "1:2" on the
            // rows of B3:C9 gives B3:C4.
            CellArea{Offset(anArea.firstRow, static_cast<LONG>(lines->firstRow) + 1, kMaxRows), anArea.firstColumn,
                     Offset(anArea.firstRow, static_cast<LONG>(lines->lastRow) + 1, kMaxRows), anArea.lastColumn},
            RangeCounting::Rows};
    // The same for columns, where the range keeps its rows.
    if (aCounting == RangeCounting::Columns && IsWholeColumns(*lines))
        return PickedArea{CellArea{anArea.firstRow,
                                   Offset(anArea.firstColumn, static_cast<LONG>(lines->firstColumn) + 1, kMaxColumns),
                                   anArea.lastRow,
                                   Offset(anArea.firstColumn, static_cast<LONG>(lines->lastColumn) + 1, kMaxColumns)},
                          RangeCounting::Columns};
    return std::nullopt;
}

} // namespace

PickedArea PickItem(const CellArea& anArea, RangeCounting aCounting, const com::InvokeArguments& anArguments)
{
    // Row and column together always pick one cell, even from a range counted by rows or columns.
    // It may lie outside the range: (5, 1) on B2:C3 is B6.
    if (anArguments.Has(1)) {
        const LONG row = anArguments.RequiredLong(0);
        return {CellArea::Single(Offset(anArea.firstRow, row, kMaxRows),
                                 Offset(anArea.firstColumn, ColumnIndex(anArguments, 1), kMaxColumns)),
                RangeCounting::Cells};
    }
    const UniqueVariant given = anArguments.RequiredValue(0);
    // On Rows and Columns a text is first tried as a name of lines. Failing that, it must at least
    // convert to a number, as "3" can; any other text is refused.
    if (aCounting != RangeCounting::Cells && given->vt == VT_BSTR) {
        if (std::optional<PickedArea> lines = PickLines(anArea, aCounting, *given.Get()))
            return *lines;
        if (!com::AsLong(*given.Get()))
            throw com::Refusal();
    }
    const std::optional<LONG> number = com::AsLong(*given.Get());
    if (!number)
        anArguments.Mismatch(0);
    const LONG index = *number;
    switch (aCounting) {
    case RangeCounting::Rows: {
        // The index counts from the range's first row: 2 on the rows of B2:D5 gives B3:D3.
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
    // Made 0-based for the division. In B2:C3, index 5 has position 4: row 1 + 4 / 2 = 3 and
    // column 1 + 0 = 1, which is B4, below the range but valid.
    const std::uint64_t position = static_cast<std::uint64_t>(index) - 1;
    const std::uint64_t row = anArea.firstRow + position / anArea.ColumnCount();
    const std::uint64_t column = anArea.firstColumn + position % anArea.ColumnCount();
    // Only the row can run off the sheet; the remainder keeps the column within the range's own
    // columns. The sum is held in 64 bits, so this test comes before the cast.
    if (row >= kMaxRows)
        throw com::Refusal();
    return {CellArea::Single(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column)),
            RangeCounting::Cells};
}

} // namespace wbs
