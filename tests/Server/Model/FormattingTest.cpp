// Column widths, row heights, fonts, fills, and the size and place of ranges.

#include "tests/Server/ServerFixture.h"

namespace wbs::test {
namespace {

using FormattingTest = ServerTest;

// Numeric properties must arrive as VT_R8, even whole ones such as a colour or a font size. For
// another type the result is -1, which no test here expects, so the caller's comparison fails as
// well.
double NumberOf(const Answer& anAnswer)
{
    EXPECT_EQ(anAnswer.hr, S_OK) << anAnswer.description;
    EXPECT_EQ(anAnswer.value->vt, VT_R8);
    return anAnswer.value->vt == VT_R8 ? anAnswer.value->dblVal : -1;
}

// Widths are written in characters and kept in whole pixels, so some read back changed. The
// figures fit 7 pixels a character plus 5, at 0.75 points a pixel: 10.5 gives 78.5, rounded to 79
// pixels, which reads as 74 / 7 = 10.57 and measures 59.25 points. Below one character the scale
// is 12 pixels a character, so 0.5 is 6 pixels, or 4.5 points.
TEST_F(FormattingTest, ColumnWidthIsRoundedToWholePixels)
{
    const struct {
        Arg written;
        double expected;
        double points;
    } cases[] = {
        {Arg::I4(200), 200, 1053.75},
        {Arg::R8(8.43), 8.43, 48},
        {Arg::R8(10.5), 10.57, 59.25},
        {Arg::R8(12.34), 12.29, 68.25},
        {Arg::I4(0), 0, 0},
        {Arg::R8(0.5), 0.5, 4.5},
        {Arg::I4(1), 1, 9},
        {Arg::I4(255), 255, 1342.5},
    };
    const ComPtr<IDispatch> b1 = Cell(1, 2);
    for (const auto& entry : cases) {
        ASSERT_EQ(Put(b1.Get(), id::ColumnWidth, entry.written).hr, S_OK);
        EXPECT_EQ(NumberOf(Get(b1.Get(), id::ColumnWidth)), entry.expected);
        EXPECT_EQ(NumberOf(Get(b1.Get(), id::Width)), entry.points);
        // Row 7 was not written to, so this shows that the width belongs to the column and not to
        // the cell it was set through.
        EXPECT_EQ(NumberOf(Get(Cell(7, 2).Get(), id::ColumnWidth)), entry.expected) << "the whole column";
    }
    EXPECT_EQ(NumberOf(Get(Cell(1, 3).Get(), id::ColumnWidth)), 8.43) << "other columns keep the default";
}

TEST_F(FormattingTest, RowHeightIsRoundedToWholePixels)
{
    const struct {
        Arg written;
        double expected;
    } cases[] = {
        {Arg::R8(60.0), 60}, {Arg::I4(10), 9.75}, {Arg::R8(15.1), 15}, {Arg::R8(409.5), 409.5}, {Arg::I4(0), 0},
    };
    const ComPtr<IDispatch> a1 = Cell(1, 1);
    // The default height is read before the loop, because the first write replaces it.
    EXPECT_EQ(NumberOf(Get(a1.Get(), id::RowHeight)), 12.75);
    for (const auto& entry : cases) {
        ASSERT_EQ(Put(a1.Get(), id::RowHeight, entry.written).hr, S_OK);
        EXPECT_EQ(NumberOf(Get(a1.Get(), id::RowHeight)), entry.expected);
        // For a single row, Height and RowHeight are the same number of points, unlike Width and
        // ColumnWidth, which use different units.
        EXPECT_EQ(NumberOf(Get(a1.Get(), id::Height)), entry.expected);
    }
}

// The refused values lie just outside what is accepted: 255 and 409.5 are taken in the tests
// above, while 255.01 and 409.6 are not, and 0x1000000 is one more than the highest colour,
// 0xFFFFFF.
TEST_F(FormattingTest, SizesOutsideTheirRangeAreRefusedAndChangeNothing)
{
    const ComPtr<IDispatch> cell = Cell(2, 2);
    const ComPtr<IDispatch> font = GetObject(cell.Get(), id::Font);
    const ComPtr<IDispatch> interior = GetObject(cell.Get(), id::Interior);
    const struct {
        // A plain pointer without a reference of its own; the ComPtrs declared before the table
        // keep the objects alive while the loop runs.
        IDispatch* object;
        DISPID member;
        Arg written;
        const char* description;
    } cases[] = {
        {cell.Get(), id::ColumnWidth, Arg::R8(-1), "Unable to set the ColumnWidth property of the Range class"},
        {cell.Get(), id::ColumnWidth, Arg::R8(255.01), "Unable to set the ColumnWidth property of the Range class"},
        {cell.Get(), id::RowHeight, Arg::R8(409.6), "Unable to set the RowHeight property of the Range class"},
        {cell.Get(), id::RowHeight, Arg::R8(-0.75), "Unable to set the RowHeight property of the Range class"},
        {font.Get(), id::Size, Arg::I4(0), "Unable to set the Size property of the Font class"},
        {font.Get(), id::Color, Arg::I4(-1), "Unable to set the Color property of the Font class"},
        {font.Get(), id::Color, Arg::I4(0x1000000), "Unable to set the Color property of the Font class"},
        {interior.Get(), id::Color, Arg::I4(-2), "Unable to set the Color property of the Interior class"},
    };
    for (const auto& entry : cases) {
        const Answer refused = Put(entry.object, entry.member, entry.written);
        EXPECT_EQ(refused.hr, DISP_E_EXCEPTION) << entry.description;
        // 0x800A03EC carries 1004 in its low word, the application's general error number. The
        // description is what tells the refusals apart.
        EXPECT_EQ(refused.scode, static_cast<SCODE>(0x800A03ECu));
        EXPECT_EQ(refused.description, entry.description);
    }
    // All the cases wrote to this one cell, so finding the defaults here shows that no refused
    // value was stored, not even after being cut to the limit.
    EXPECT_EQ(NumberOf(Get(cell.Get(), id::ColumnWidth)), 8.43);
    EXPECT_EQ(NumberOf(Get(cell.Get(), id::RowHeight)), 12.75);
    EXPECT_EQ(NumberOf(Get(font.Get(), id::Size)), 10);
    EXPECT_EQ(NumberOf(Get(font.Get(), id::Color)), 0);
    EXPECT_EQ(NumberOf(Get(interior.Get(), id::Color)), 16777215);
}

// Formatting belongs to the cell and not to its value or to the Font object it was set through, so
// it has to outlast a new value and be visible through objects fetched later.
TEST_F(FormattingTest, FontSettingsReadBackAndSurviveNewValues)
{
    const ComPtr<IDispatch> a4 = Cell(4, 1);
    ASSERT_EQ(Put(a4.Get(), id::Value, Arg::Str("Bold")).hr, S_OK);
    ASSERT_EQ(Put(GetObject(a4.Get(), id::Font).Get(), id::Bold, Arg::Bool(true)).hr, S_OK);
    EXPECT_EQ(Get(GetObject(a4.Get(), id::Font).Get(), id::Bold).value->boolVal, VARIANT_TRUE);

    ASSERT_EQ(Put(a4.Get(), id::Value, Arg::Str("Big Size")).hr, S_OK);
    ASSERT_EQ(Put(GetObject(a4.Get(), id::Font).Get(), id::Size, Arg::I4(20)).hr, S_OK);
    // Fetched anew through another Cell call, so that the answers come from the sheet and not from
    // something the earlier object remembers.
    const ComPtr<IDispatch> font = GetObject(Cell(4, 1).Get(), id::Font);
    EXPECT_EQ(NumberOf(Get(font.Get(), id::Size)), 20);
    EXPECT_EQ(Get(font.Get(), id::Bold).value->boolVal, VARIANT_TRUE) << "a new value keeps the format";
    EXPECT_EQ(Narrow(Get(a4.Get(), id::Value).value->bstrVal), "Big Size");

    const ComPtr<IDispatch> a5Font = GetObject(Cell(5, 1).Get(), id::Font);
    // Colours hold blue in the high byte and red in the low one, so 16711680, or 0xFF0000, is
    // blue.
    ASSERT_EQ(Put(a5Font.Get(), id::Color, Arg::I4(16711680)).hr, S_OK);
    EXPECT_EQ(NumberOf(Get(a5Font.Get(), id::Color)), 16711680);
    EXPECT_EQ(Get(a5Font.Get(), id::Bold).value->boolVal, VARIANT_FALSE) << "A5 has a font of its own";
    ASSERT_EQ(Put(a5Font.Get(), id::Italic, Arg::Bool(true)).hr, S_OK);
    EXPECT_EQ(Get(a5Font.Get(), id::Italic).value->boolVal, VARIANT_TRUE);
}

// A property read from a range gives the common value when its cells agree and VT_NULL when they
// do not. The same row and font objects are used before and after each change, so they must look
// at the cells at the time of the read.
TEST_F(FormattingTest, APropertyWhoseCellsDifferReadsNull)
{
    const ComPtr<IDispatch> row = GetObject(sheet.Get(), id::Rows, {Arg::I4(4)});
    const ComPtr<IDispatch> rowFont = GetObject(row.Get(), id::Font);
    EXPECT_EQ(Get(rowFont.Get(), id::Bold).value->boolVal, VARIANT_FALSE);
    ASSERT_EQ(Put(GetObject(Cell(4, 1).Get(), id::Font).Get(), id::Bold, Arg::Bool(true)).hr, S_OK);
    EXPECT_EQ(Get(rowFont.Get(), id::Bold).value->vt, VT_NULL);
    // Writing through the row sets every cell in it, which ends the disagreement. Column 200 is
    // checked below because nothing had touched that cell by itself.
    ASSERT_EQ(Put(rowFont.Get(), id::Bold, Arg::Bool(true)).hr, S_OK);
    EXPECT_EQ(Get(rowFont.Get(), id::Bold).value->boolVal, VARIANT_TRUE);
    EXPECT_EQ(Get(GetObject(Cell(4, 200).Get(), id::Font).Get(), id::Bold).value->boolVal, VARIANT_TRUE);

    const ComPtr<IDispatch> rowInterior = GetObject(row.Get(), id::Interior);
    ASSERT_EQ(Put(GetObject(Cell(4, 3).Get(), id::Interior).Get(), id::Color, Arg::I4(255)).hr, S_OK);
    EXPECT_EQ(Get(rowInterior.Get(), id::Color).value->vt, VT_NULL);

    // Sizes differ along the other direction: a column meets many row heights, so one taller row
    // makes its RowHeight null, and a row meets many column widths, so one wider column does the
    // same to its ColumnWidth.
    const ComPtr<IDispatch> column = GetObject(sheet.Get(), id::Columns, {Arg::I4(2)});
    ASSERT_EQ(Put(Cell(9, 2).Get(), id::RowHeight, Arg::I4(30)).hr, S_OK);
    EXPECT_EQ(Get(column.Get(), id::RowHeight).value->vt, VT_NULL);
    ASSERT_EQ(Put(Cell(1, 3).Get(), id::ColumnWidth, Arg::I4(30)).hr, S_OK);
    EXPECT_EQ(Get(row.Get(), id::ColumnWidth).value->vt, VT_NULL);
}

// References may have dollar signs or small letters, and their corners may come in any order:
// C4:A1 is turned into $A$1:$C$4, 3 columns by 4 rows, 12 cells. Two arguments are taken as two
// corners.
TEST_F(FormattingTest, RangesByReferenceCoverTheirCells)
{
    const struct {
        std::vector<Arg> references;
        const char* address;
        LONG count;
    } cases[] = {
        {{Arg::Str("B3")}, "$B$3", 1},
        {{Arg::Str("$b$3")}, "$B$3", 1},
        {{Arg::Str("A4:A5")}, "$A$4:$A$5", 2},
        {{Arg::Str("C4:A1")}, "$A$1:$C$4", 12},
        {{Arg::Str("A1"), Arg::Str("IV65536")}, "$A$1:$IV$65536", 16777216},
    };
    for (const auto& entry : cases) {
        const ComPtr<IDispatch> range = GetObject(sheet.Get(), id::Range, entry.references);
        ASSERT_TRUE(range) << entry.address;
        EXPECT_EQ(Narrow(Get(range.Get(), id::Address).value->bstrVal), entry.address);
        EXPECT_EQ(LongOf(Get(range.Get(), id::Count)), entry.count) << entry.address;
    }
    // The sheet ends at column IV, the 256th, and row 65536, so IW1 and A65537 are each one step
    // outside it, and A0 is one step before the first row.
    for (const char* wrong : {"A0", "IW1", "A65537", "x", "A1:", "1A", ""}) {
        const Answer refused = Get(sheet.Get(), id::Range, {Arg::Str(wrong)});
        EXPECT_EQ(refused.hr, DISP_E_EXCEPTION) << wrong;
        EXPECT_EQ(refused.description, "Unable to get the Range property of the Worksheet class") << wrong;
    }

    const ComPtr<IDispatch> pair = GetObject(sheet.Get(), id::Range, {Arg::Str("A4:A5")});
    const ComPtr<IDispatch> pairFont = GetObject(pair.Get(), id::Font);
    // Only A5 gets size 20 while A4 keeps 10, so Size reads null for the pair. Bold still has one
    // value, which shows that agreement is judged for each property by itself.
    ASSERT_EQ(Put(GetObject(Cell(5, 1).Get(), id::Font).Get(), id::Size, Arg::I4(20)).hr, S_OK);
    EXPECT_EQ(Get(pairFont.Get(), id::Size).value->vt, VT_NULL);
    EXPECT_EQ(Get(pairFont.Get(), id::Bold).value->boolVal, VARIANT_FALSE) << "the same in both cells";
}

TEST_F(FormattingTest, TheInteriorColourReadsBackAsWritten)
{
    const ComPtr<IDispatch> a2 = Cell(2, 1);
    ASSERT_EQ(Put(GetObject(a2.Get(), id::Interior).Get(), id::Color, Arg::I4(16711680)).hr, S_OK);
    EXPECT_EQ(NumberOf(Get(GetObject(a2.Get(), id::Interior).Get(), id::Color)), 16711680);
    // The cell below keeps 16777215, or 0xFFFFFF, the white that a cell without a fill reports.
    EXPECT_EQ(NumberOf(Get(GetObject(Cell(3, 1).Get(), id::Interior).Get(), id::Color)), 16777215);
}

// Count depends on how the range was asked for: Rows gives 65536 rows and not the number of cells,
// and one row or one column counts as 1. Width and Height are sums in points, 48 for each default
// column and 12.75 for each default row.
TEST_F(FormattingTest, RangesKnowTheirPlaceAndSize)
{
    const ComPtr<IDispatch> rows = GetObject(sheet.Get(), id::Rows);
    const ComPtr<IDispatch> row2 = GetObject(sheet.Get(), id::Rows, {Arg::I4(2)});
    const ComPtr<IDispatch> column3 = GetObject(sheet.Get(), id::Columns, {Arg::I4(3)});
    const ComPtr<IDispatch> b3 = Cell(3, 2);
    const struct {
        const char* what;
        IDispatch* range;
        // The table gives the column before the row, the opposite of Cell(3, 2), which is row 3,
        // column 2, and therefore B3.
        LONG column, row, count;
        double width, height;
        const char* address;
    } cases[] = {
        {"B3", b3.Get(), 2, 3, 1, 48, 12.75, "$B$3"},
        {"all rows", rows.Get(), 1, 1, 65536, 256 * 48, 65536 * 12.75, "$A$1:$IV$65536"},
        {"row 2", row2.Get(), 1, 2, 1, 256 * 48, 12.75, "$2:$2"},
        {"column C", column3.Get(), 3, 1, 1, 48, 65536 * 12.75, "$C:$C"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(LongOf(Get(entry.range, id::Column)), entry.column) << entry.what;
        EXPECT_EQ(LongOf(Get(entry.range, id::Row)), entry.row) << entry.what;
        EXPECT_EQ(LongOf(Get(entry.range, id::Count)), entry.count) << entry.what;
        EXPECT_EQ(NumberOf(Get(entry.range, id::Width)), entry.width) << entry.what;
        EXPECT_EQ(NumberOf(Get(entry.range, id::Height)), entry.height) << entry.what;
        EXPECT_EQ(Narrow(Get(entry.range, id::Address).value->bstrVal), entry.address) << entry.what;
    }
    // Indexes start at the range's own first cell, so row 1, column 3 of row 2 is C2. A single
    // index runs along the row, and the fifth cell is E2.
    const ComPtr<IDispatch> inRow = GetObject(row2.Get(), id::Cells, {Arg::I4(1), Arg::I4(3)});
    EXPECT_EQ(Narrow(Get(inRow.Get(), id::Address).value->bstrVal), "$C$2") << "Cells counts from the range";
    const ComPtr<IDispatch> fifth = GetObject(row2.Get(), id::Cells, {Arg::I4(5)});
    EXPECT_EQ(Narrow(Get(fifth.Get(), id::Address).value->bstrVal), "$E$2") << "one index counts the cells";
    // A range asked for as rows counts rows, as the application's does: Rows(2)(5) is row 6.
    const ComPtr<IDispatch> item = GetObject(row2.Get(), id::Item, {Arg::I4(5)});
    EXPECT_EQ(Narrow(Get(item.Get(), id::Address).value->bstrVal), "$6:$6");
    // One row past 65536 and one column past 256 are refused on the sheet itself.
    EXPECT_EQ(Get(sheet.Get(), id::Cells, {Arg::I4(65537), Arg::I4(1)}).hr, DISP_E_EXCEPTION);
    EXPECT_EQ(Get(sheet.Get(), id::Cells, {Arg::I4(1), Arg::I4(257)}).hr, DISP_E_EXCEPTION);
}

} // namespace
} // namespace wbs::test
