// Call sequences as automation scripts make them, through names as a script engine resolves
// them: one test per pattern the scripts rely on.

#include "tests/Server/ScriptWorkbookTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace wbs::test {
namespace {

using quillmark::test::late::At;
using quillmark::test::late::Call;
using quillmark::test::late::ForEach;
using quillmark::test::late::Grid;
using quillmark::test::late::Put;
using quillmark::test::late::PutRefusal;
using quillmark::test::late::Refusal;
using quillmark::test::late::Row;
using quillmark::test::late::ValueOf;
using quillmark::test::late::Var;

// Adds nothing to its base; the tests take app, workbook and sheet from it and count on starting
// with a single workbook whose only sheet is an empty Sheet1.
class ScriptPatternsTest : public ScriptWorkbookTest {};

TEST_F(ScriptPatternsTest, IndexedAssignmentWritesTheCell)
{
    // The value comes before the list of index arguments: 5 is written at row 2, column 3, which
    // is C2.
    Put(sheet, "Cells", 5, {2, 3});              // ws.Cells(2, 3) = 5
    Put(sheet.Call("Cells"), "Item", 6, {2, 4}); // $ws.Cells.Item(2, 4) = 6
    Put(sheet, "Range", "text", {"A1"});         // $ws.Range("A1") = "text"
    // Here the Cells object is fetched with no index and kept, so the (3, 3) has to be applied by
    // its default member at the moment of the write.
    const Var cells = sheet.Call("Cells");       // Set c = ws.Cells: c(3, 3) = 7
    Put(cells, "_Default", 7, {3, 3});
    Put(sheet.Call("Range", {"B5"}), "_Default", true); // ws.Range("B5") = True through the default

    // The cells are read back by A1 address, not by the row and column used to write them, so a
    // swap of the two would show: (2, 3) must turn up in C2, not in B3.
    EXPECT_EQ(sheet.Call("Range", {"C2"}).Call("Value").Number(), 5);
    EXPECT_EQ(sheet.Call("Range", {"D2"}).Call("Value").Number(), 6);
    EXPECT_EQ(sheet.Call("Range", {"A1"}).Call("Value").Text(), "text");
    EXPECT_EQ(sheet.Call("Range", {"C3"}).Call("Value").Number(), 7);
    // True comes back as -1 because that is the numeric value of VARIANT_TRUE; a comparison with 1
    // would fail.
    EXPECT_EQ(sheet.Call("Range", {"B5"}).Call("Value").Number(), -1);

    // A property that takes no value and answers none refuses the write.
    EXPECT_EQ(PutRefusal(sheet.Call("Cells", {1, 1}), "Row", 3).hr, DISP_E_MEMBERNOTFOUND);
}

TEST_F(ScriptPatternsTest, DefaultMembersAnswerTheValueAndTheItem)
{
    Put(sheet, "Cells", 42, {2, 3});
    // No member is named on the range: its default member has to supply the 42.
    EXPECT_EQ(ValueOf(sheet.Call("Cells", {2, 3})).Number(), 42) << "x = ws.Cells(r, c)";
    const Var cells = sheet.Call("Cells");
    EXPECT_EQ(cells.Call("_Default", {2, 3}).Call("Address").Text(), "$C$2") << "Cells(2, 3) on a held Cells";

    // The sheet is found although the case differs, and the name comes back as stored, not as
    // asked for.
    EXPECT_EQ(workbook.Call("Sheets", {"sheet1"}).Call("Name").Text(), "Sheet1");
    EXPECT_EQ(workbook.Call("Worksheets", {1}).Call("Index").Number(), 1);
    EXPECT_EQ(app.Call("Workbooks", {1}).Call("Name").Text(), workbook.Call("Name").Text());
    // The workbook's name goes into E1 so that the next line can pass the range itself as the
    // index; it must be reduced to its text before the lookup.
    Put(sheet, "Range", workbook.Call("Name"), {"E1"});
    EXPECT_EQ(app.Call("Workbooks", {sheet.Call("Range", {"E1"})}).Call("Name").Text(), workbook.Call("Name").Text())
        << "an index given as an object is its default value";
    EXPECT_EQ(sheet.Call("Rows", {3}).Call("Address").Text(), "$3:$3");
    EXPECT_EQ(sheet.Call("Columns", {2}).Call("Address").Text(), "$B:$B");

    // Cells(r, c) is read as Cells' default member with (r, c): a failure names Cells.
    const auto refused = Refusal(sheet, "Cells", {0, 1});
    EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(refused.description, "Unable to get the Cells property of the Worksheet class");
    // One sheet exists, so 9 is past the end. This failure is the bare DISP_E_BADINDEX, whereas
    // row 0 above gives an exception with a description.
    EXPECT_EQ(Refusal(workbook, "Worksheets", {9}).hr, DISP_E_BADINDEX);
}

TEST_F(ScriptPatternsTest, ForEachWalksWorkbooksSheetsAndCellsInOrder)
{
    // With a second workbook open the enumeration has an order to check: the fixture's workbook
    // first, the added one after it.
    const Var second = app.Call("Workbooks").Call("Add");
    std::vector<std::string> names;
    for (const Var& each : ForEach(app.Call("Workbooks")))
        names.push_back(each.Call("Name").Text());
    EXPECT_EQ(names, (std::vector<std::string>{workbook.Call("Name").Text(), second.Call("Name").Text()}));

    std::vector<std::string> sheets;
    for (const Var& each : ForEach(workbook.Call("Worksheets")))
        sheets.push_back(each.Call("Name").Text());
    EXPECT_EQ(sheets, (std::vector<std::string>{"Sheet1"}));
    EXPECT_EQ(ForEach(workbook.Call("Sheets")).size(), 1u);

    std::vector<std::string> cells;
    for (const Var& each : ForEach(sheet.Call("Range", {"B2:C3"})))
        cells.push_back(each.Call("Address").Text());
    EXPECT_EQ(cells, (std::vector<std::string>{"$B$2", "$C$2", "$B$3", "$C$3"})) << "cells go row by row";

    std::vector<std::string> rows;
    // Walking Rows yields one range per row, each as wide as the block, so B2:C3 gives two items
    // here where the walk above gave four cells.
    for (const Var& each : ForEach(sheet.Call("Range", {"B2:C3"}).Call("Rows")))
        rows.push_back(each.Call("Address").Text());
    EXPECT_EQ(rows, (std::vector<std::string>{"$B$2:$C$2", "$B$3:$C$3"}));
}

TEST_F(ScriptPatternsTest, NamedAndLeftOutArgumentsBindAsTheScriptMeantThem)
{
    const std::string first = "c:\\Donnees\\named.xls";
    // The cell holds 1 during both saves and becomes 2 only afterwards, so the value read from the
    // reopened file tells whether Close saved it.
    Put(sheet, "Cells", 1, {1, 1});
    Call(workbook, "SaveAs", {first}, {{"FileFormat", 56}}); // SaveAs(path, FileFormat=56)
    EXPECT_TRUE(std::filesystem::exists(Donnees() / "named.xls"));
    EXPECT_EQ(workbook.Call("FullName").Text(), first);

    // SaveAs p, 56, , , , False: the left-out arguments in the middle are VT_ERROR PARAMNOTFOUND.
    const std::string second = "c:\\Donnees\\middle.xls";
    // The missing markers keep their places, so False arrives as the sixth argument; without them
    // it would be taken for the third.
    Call(workbook, "SaveAs", {second, 56, Var::Missing(), Var::Missing(), Var::Missing(), false});
    EXPECT_TRUE(std::filesystem::exists(Donnees() / "middle.xls"));

    Put(sheet, "Cells", 2, {1, 1});
    // This closes the fixture's workbook, so the rest of the test must go through app and the
    // reopened workbook, not through workbook or sheet.
    Call(workbook, "Close", {}, {{"SaveChanges", false}}); // Close(SaveChanges=False)
    // Both arguments are bound by name with no positional ones, the first parameter included.
    const Var reopened = app.Call("Workbooks").Call("Open", {}, {{"Filename", second}, {"ReadOnly", true}});
    EXPECT_EQ(reopened.Call("Worksheets", {1}).Call("Cells", {1, 1}).Call("Value").Number(), 1)
        << "the change was not saved";

    // A required argument left out.
    EXPECT_EQ(Refusal(app.Call("Workbooks"), "Open", {Var::Missing()}).hr, DISP_E_PARAMNOTOPTIONAL);
}

TEST_F(ScriptPatternsTest, ArraysMoveARangeInOneCall)
{
    // data = Array(Array(1, "a"), ...) written through a 2-D array, read back as one.
    const Var table = Grid({{1, "a", true}, {2.5, "b", false}});
    // Each inner list is a row: 1, "a", True go to B2:D2 and 2.5, "b", False to B3:D3, which puts
    // "b" at row 3, column 3.
    Put(sheet.Call("Range", {"B2:D3"}), "Value", table);
    EXPECT_EQ(sheet.Call("Cells", {2, 2}).Call("Value").Number(), 1);
    EXPECT_EQ(sheet.Call("Cells", {3, 3}).Call("Value").Text(), "b");
    EXPECT_EQ(sheet.Call("Cells", {3, 4}).Call("Value").Number(), 0) << "False";

    // The range read is one column wider than the one written, so that column E supplies empty
    // cells to the array.
    const Var read = sheet.Call("Range", {"B2:E3"}).Call("Value");
    // An ASSERT, because the lines below use parray, which has a meaning only when the variant
    // holds an array.
    ASSERT_EQ(read.Type(), VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(SafeArrayGetDim(read.Raw()->parray), 2u);
    // The indices count from the range's top left cell, row first: (2, 1) is B3, not A2.
    EXPECT_EQ(At(read, 2, 1).Number(), 2.5);
    EXPECT_EQ(At(read, 1, 2).Text(), "a");
    EXPECT_EQ(At(read, 1, 4).Type(), VT_EMPTY) << "an empty cell";
    LONG lower = 0;
    SafeArrayGetLBound(read.Raw()->parray, 1, &lower);
    EXPECT_EQ(lower, 1) << "indexed from 1, as the application's arrays are";

    // A 1-D array is one row, repeated down a taller range; cells past its end get #N/A.
    Put(sheet.Call("Range", {"A5:D6"}), "Value", Row({10, 20, 30}));
    // C6 lies in the second row of the range, so its 30 proves the repetition; D5 is the fourth
    // column, one past the three elements.
    EXPECT_EQ(sheet.Call("Range", {"C6"}).Call("Value").Number(), 30);
    const Var pastTheEnd = sheet.Call("Range", {"D5"}).Call("Value");
    EXPECT_EQ(pastTheEnd.Type(), VT_ERROR);
    EXPECT_EQ(pastTheEnd.Raw()->scode, static_cast<SCODE>(0x800A07FA)) << "#N/A";

    // Value2 keeps a date a number; Value reads it as a date.
    Put(sheet.Call("Range", {"A8"}), "Value", Var::Date(43831.0));
    // Serial day 43831 is 1 January 2020. The same cell is asked three ways, and only the type or
    // form of the answer changes.
    EXPECT_EQ(sheet.Call("Range", {"A8"}).Call("Value").Type(), VT_DATE);
    EXPECT_EQ(sheet.Call("Range", {"A8"}).Call("Value2").Type(), VT_R8);
    EXPECT_EQ(sheet.Call("Range", {"A8"}).Call("Text").Text(), "1/1/2020");

    // A bad element anywhere refuses the whole write and changes nothing.
    const Var withAnObject = Grid({{7, 8}, {9, Var(sheet.Object())}});
    EXPECT_EQ(PutRefusal(sheet.Call("Range", {"B2:C3"}), "Value", withAnObject).hr, DISP_E_TYPEMISMATCH);
    // The object stands in the last slot, after three good numbers, so B2 would hold 7 if cells
    // were written before the whole array was checked. It still holds the 1 from the first table.
    EXPECT_EQ(sheet.Call("Cells", {2, 2}).Call("Value").Number(), 1);

    // Formula reads as an array of the cells' formulas.
    Put(sheet.Call("Range", {"F1:F2"}), "Formula", Grid({{"=1+1"}, {"=F1*2"}}));
    // F1 gives 1+1 = 2 and F2 doubles it to 4, so the array's strings were entered as formulas and
    // not as text.
    EXPECT_EQ(sheet.Call("Range", {"F2"}).Call("Value").Number(), 4);
    EXPECT_EQ(At(sheet.Call("Range", {"F1:F2"}).Call("Formula"), 2, 1).Text(), "=F1*2");
}

TEST_F(ScriptPatternsTest, SheetsAreAddedNamedMovedCopiedAndDeleted)
{
    Put(sheet, "Name", "Data");
    EXPECT_EQ(workbook.Call("Sheets", {1}).Call("Name").Text(), "Data");
    Put(sheet, "Cells", 7, {1, 1});

    const Var added = workbook.Call("Worksheets").Call("Add", {}, {{"After", sheet}}); // Add(After:=ws)
    // The new sheet is Sheet2 even though the first one is now called Data and no Sheet1 is left.
    EXPECT_EQ(added.Call("Name").Text(), "Sheet2");
    EXPECT_EQ(added.Call("Index").Number(), 2);
    EXPECT_EQ(app.Call("ActiveSheet").Call("Name").Text(), "Sheet2") << "the new sheet is active";
    const Var first = workbook.Call("Sheets").Call("Add", {sheet}); // Add(Before:=ws)
    EXPECT_EQ(first.Call("Index").Number(), 1);
    // The order is now the new sheet, Data, Sheet2. The variable still means Data, so its index
    // moves from 1 to 2.
    EXPECT_EQ(sheet.Call("Index").Number(), 2) << "a held sheet follows its sheet";
    workbook.Call("Sheets").Call("Add", {}, {{"Count", 2}});
    // Three sheets were there and Count:=2 adds two in one call, which makes five.
    EXPECT_EQ(workbook.Call("Sheets").Call("Count").Number(), 5);

    // Excel's naming rules.
    EXPECT_EQ(PutRefusal(added, "Name", "data").description, "That name is already taken. Try a different one.");
    // Each name breaks one rule: empty, a forbidden character, a leading apostrophe, or too long,
    // the last being 33 characters.
    for (const char* invalid : {"", "a/b", "a?", "[x]", "'quoted", "this name is longer than 31 chars"})
        EXPECT_EQ(PutRefusal(added, "Name", invalid).hr, DISP_E_EXCEPTION) << invalid;

    sheet.Call("Copy", {}, {{"After", added}});
    const Var copy = workbook.Call("Sheets", {"Data (2)"});
    EXPECT_EQ(copy.Call("Cells", {1, 1}).Call("Value").Number(), 7);
    // Compared with the index of added and not with a constant, since the two sheets added by
    // Count may have shifted it.
    EXPECT_EQ(copy.Call("Index").Number(), added.Call("Index").Number() + 1);
    copy.Call("Move", {workbook.Call("Sheets", {1})}); // Move(Before:=Sheets(1))
    EXPECT_EQ(copy.Call("Index").Number(), 1);

    const double count = workbook.Call("Sheets").Call("Count").Number();
    // The variable outlives the sheet: after this, calls through copy must fail as disconnected
    // and not reach whichever sheet takes its place.
    copy.Call("Delete");
    EXPECT_EQ(workbook.Call("Sheets").Call("Count").Number(), count - 1);
    EXPECT_EQ(Refusal(copy, "Name").hr, RPC_E_DISCONNECTED) << "a deleted sheet's object is gone";

    // Copy without a place: a new workbook holding only the copy.
    sheet.Call("Copy");
    // The new workbook is reached through ActiveWorkbook, so the test also relies on Copy having
    // made it active.
    const Var book = app.Call("ActiveWorkbook");
    EXPECT_NE(book.Call("Name").Text(), workbook.Call("Name").Text());
    EXPECT_EQ(book.Call("Sheets").Call("Count").Number(), 1);
    // The copy keeps the plain name here because no other sheet in its workbook is called Data;
    // the copy beside the original became "Data (2)".
    EXPECT_EQ(book.Call("Sheets", {1}).Call("Name").Text(), "Data");
    EXPECT_EQ(book.Call("Sheets", {1}).Call("Range", {"A1"}).Call("Value").Number(), 7);

    // The last sheet of a workbook stays.
    EXPECT_EQ(Refusal(book.Call("Sheets", {1}), "Delete").hr, DISP_E_EXCEPTION);
}

TEST_F(ScriptPatternsTest, UsedRangeAndEndFindTheData)
{
    EXPECT_EQ(sheet.Call("UsedRange").Call("Address").Text(), "$A$1") << "an empty sheet";
    // Fills B2:B6 and leaves B7 and B8 empty before the entry in B9, which gives End a run, a gap
    // and a last cell to find. E3 widens the used area without touching column B.
    for (int row = 2; row <= 6; ++row)
        Put(sheet, "Cells", row, {row, 2});
    Put(sheet, "Cells", "x", {9, 2});
    Put(sheet, "Cells", "far", {3, 5});
    // The used range is the bounding box of the filled cells, rows 2 to 9 and columns 2 to 5, most
    // of it empty.
    EXPECT_EQ(sheet.Call("UsedRange").Call("Address").Text(), "$B$2:$E$9");

    // lastRow = ws.Cells(ws.Rows.Count, 2).End(xlUp).Row
    const double rows = sheet.Call("Rows").Call("Count").Number();
    EXPECT_EQ(rows, 65536);
    // The search starts in the empty B65536 and goes up, so it meets B9 first and the gap above
    // that does not matter.
    EXPECT_EQ(sheet.Call("Cells", {static_cast<int>(rows), 2}).Call("End", {-4162}).Call("Row").Number(), 9);
    const Var start = sheet.Call("Range", {"B2"});
    EXPECT_EQ(start.Call("End", {-4121}).Call("Address").Text(), "$B$6") << "xlDown to the end of the run";
    EXPECT_EQ(sheet.Call("Range", {"B6"}).Call("End", {-4121}).Call("Address").Text(), "$B$9") << "over the gap";
    EXPECT_EQ(sheet.Call("Range", {"B9"}).Call("End", {-4121}).Call("Address").Text(), "$B$65536") << "to the edge";
    // C3 and D3 are empty, so the move passes over them to the next filled cell, and the move back
    // from E3 ends at B3 in the same way.
    EXPECT_EQ(sheet.Call("Range", {"B3"}).Call("End", {-4161}).Call("Address").Text(), "$E$3") << "xlToRight";
    EXPECT_EQ(sheet.Call("Range", {"E3"}).Call("End", {-4159}).Call("Address").Text(), "$B$3") << "xlToLeft";
    EXPECT_EQ(Refusal(start, "End", {3}).hr, DISP_E_EXCEPTION) << "no such direction";

    // The region ends where an empty row or column surrounds it: row 7 cuts off B9, and the empty
    // column C cuts off E3.
    EXPECT_EQ(sheet.Call("Range", {"B4"}).Call("CurrentRegion").Call("Address").Text(), "$B$2:$B$6");
    // Offset is a distance and Resize a size: one down and two right of B2 is D3, while two rows
    // by three columns from B2 end at D3 as well.
    EXPECT_EQ(start.Call("Offset", {1, 2}).Call("Address").Text(), "$D$3");
    EXPECT_EQ(start.Call("Resize", {2, 3}).Call("Address").Text(), "$B$2:$D$3");
    EXPECT_EQ(start.Call("EntireRow").Call("Address").Text(), "$2:$2");
    EXPECT_EQ(start.Call("EntireColumn").Call("Address").Text(), "$B:$B");
    EXPECT_EQ(start.Call("Address", {false, false}).Text(), "B2");
    EXPECT_EQ(start.Call("Address", {}, {{"ReferenceStyle", -4150}}).Text(), "R2C2");
}

TEST_F(ScriptPatternsTest, ColorIndexNamesThePaletteColours)
{
    const Var cell = sheet.Call("Range", {"A1"});
    EXPECT_EQ(cell.Call("Interior").Call("ColorIndex").Number(), -4142) << "no fill: xlNone";
    Put(cell.Call("Interior"), "ColorIndex", 6);
    // Colours hold red in the lowest byte and blue in the highest, so 0x00FFFF is red plus green,
    // 0x0000FF is red and 0xFF0000 is blue.
    EXPECT_EQ(cell.Call("Interior").Call("Color").Number(), 0x00FFFF) << "6 is yellow";
    // The pattern was never set by the test: giving the fill a colour has to make it solid too.
    EXPECT_EQ(cell.Call("Interior").Call("Pattern").Number(), 1) << "xlSolid";
    Put(cell.Call("Interior"), "Color", 0x0000FF);
    EXPECT_EQ(cell.Call("Interior").Call("ColorIndex").Number(), 3) << "red";
    Put(cell.Call("Interior"), "Color", 0x0000FE);
    EXPECT_EQ(cell.Call("Interior").Call("ColorIndex").Number(), 3) << "the nearest entry";
    Put(cell.Call("Interior"), "ColorIndex", -4142);
    // Removing the fill makes Color read as white; the red set before must not shine through.
    EXPECT_EQ(cell.Call("Interior").Call("Color").Number(), 0xFFFFFF);

    Put(cell.Call("Font"), "ColorIndex", 5);
    EXPECT_EQ(cell.Call("Font").Call("Color").Number(), 0xFF0000) << "5 is blue";
    EXPECT_EQ(cell.Call("Font").Call("ColorIndex").Number(), 5);
    // The palette ends at 56, so 57 is the first index past it; 0 is refused for a fill as well.
    EXPECT_EQ(PutRefusal(cell.Call("Font"), "ColorIndex", 57).hr, DISP_E_EXCEPTION);
    EXPECT_EQ(PutRefusal(cell.Call("Interior"), "ColorIndex", 0).hr, DISP_E_EXCEPTION);

    // Borders(xlEdgeBottom) on a range, and every border at once.
    const Var block = sheet.Call("Range", {"B2:C3"});
    // Indexed on a two by two block, 9 means the bottom edge of the block as a whole.
    Put(block.Call("Borders", {9}), "LineStyle", 1);
    Put(block.Call("Borders", {9}), "ColorIndex", 3);
    EXPECT_EQ(block.Call("Borders", {9}).Call("LineStyle").Number(), 1);
    EXPECT_EQ(block.Call("Borders", {9}).Call("Color").Number(), 0x0000FF);
    EXPECT_EQ(block.Call("Borders", {8}).Call("LineStyle").Number(), -4142) << "the top edge is untouched";
    // One property cannot answer for edges that disagree, here 1 at the bottom and -4142 at the
    // top, so the answer is Null and not either value.
    EXPECT_EQ(block.Call("Borders").Call("LineStyle").Type(), VT_NULL) << "the edges differ";
    Put(block.Call("Borders"), "Weight", -4138);
    // Null has given way to 1 because the weight gave a line to the edges that had none, so they
    // agree again.
    EXPECT_EQ(block.Call("Borders").Call("LineStyle").Number(), 1) << "a weight draws a line";
}

TEST_F(ScriptPatternsTest, ReferencesOfEveryFormTheApplicationTakes)
{
    // Count depends on how the range was obtained: Range("3:5") counts cells, 3 * 256, while
    // Rows("3:5") counts 3 rows and Columns("B:B") counts 1 column. For several areas the cells
    // add up: A1:C3,E5 is 9 + 1 = 10.
    const struct {
        Var range;
        const char* address;
        double count;
    } references[] = {
        {sheet.Call("Range", {"B3"}), "$B$3", 1},
        {sheet.Call("Range", {"$B$3:c4"}), "$B$3:$C$4", 4},
        {sheet.Call("Range", {"A:E"}), "$A:$E", 5 * 65536.0},
        {sheet.Call("Range", {"3:5"}), "$3:$5", 3 * 256.0},
        {sheet.Call("Range", {"A1:C3,E5"}), "$A$1:$C$3,$E$5", 10},
        {sheet.Call("Columns", {"B:B"}), "$B:$B", 1},
        {sheet.Call("Columns", {"C"}), "$C:$C", 1},
        {sheet.Call("Rows", {"3:5"}), "$3:$5", 3},
        {sheet.Call("Cells", {2, "D"}), "$D$2", 1},
        {sheet.Call("Range", {sheet.Call("Cells", {1, 1}), sheet.Call("Cells", {3, 2})}), "$A$1:$B$3", 6},
        {sheet.Call("Range", {"B2", "D4"}), "$B$2:$D$4", 9},
        {app.Call("Range", {"C3"}), "$C$3", 1},
    };
    for (const auto& entry : references) {
        EXPECT_EQ(entry.range.Call("Address").Text(), entry.address);
        EXPECT_EQ(entry.range.Call("Count").Number(), entry.count) << entry.address;
    }
    // Writing to a range of several areas writes each.
    Put(sheet.Call("Range", {"A1:A2,C1"}), "Value", 3);
    EXPECT_EQ(sheet.Call("Range", {"A2"}).Call("Value").Number(), 3);
    EXPECT_EQ(sheet.Call("Range", {"C1"}).Call("Value").Number(), 3);
    // B1 lies between the areas A1:A2 and C1, so it would hold 3 if the write had covered their
    // bounding box.
    EXPECT_EQ(sheet.Call("Range", {"B1"}).Call("Value").Type(), VT_EMPTY);

    // IW is column 257 and 65537 a row too many, each one past the edge of the sheet. A lone "B"
    // is refused by Range although Columns accepts a bare letter.
    for (const char* wrong : {"A0", "IW1", "A65537", "A1:", ":B2", "A1,,B2", "Sheet1!A1", "B"})
        EXPECT_EQ(Refusal(sheet, "Range", {wrong}).hr, DISP_E_EXCEPTION) << wrong;
}

TEST_F(ScriptPatternsTest, TheApplicationAnswersForTheActiveWorkbookAndSheet)
{
    EXPECT_EQ(app.Call("ActiveWorkbook").Call("Name").Text(), workbook.Call("Name").Text());
    EXPECT_EQ(app.Call("ActiveSheet").Call("Name").Text(), "Sheet1");
    Put(app, "Cells", 5, {1, 1}); // Cells(1, 1) = 5 on the active sheet
    EXPECT_EQ(sheet.Call("Range", {"A1"}).Call("Value").Number(), 5);
    EXPECT_EQ(app.Call("Worksheets", {1}).Call("Name").Text(), "Sheet1");
    EXPECT_EQ(sheet.Call("Application").Call("ActiveWorkbook").Call("Name").Text(), workbook.Call("Name").Text());
    EXPECT_EQ(sheet.Call("Cells", {1, 1}).Call("Parent").Call("Name").Text(), "Sheet1");
    EXPECT_EQ(sheet.Call("Parent").Call("Name").Text(), workbook.Call("Name").Text());

    sheet.Call("Range", {"B2:C3"}).Call("Select");
    EXPECT_EQ(app.Call("Selection").Call("Address").Text(), "$B$2:$C$3");
    // Selecting a block makes its top left cell the active one.
    EXPECT_EQ(app.Call("ActiveCell").Call("Address").Text(), "$B$2");
    // C3 lies inside the selected B2:C3, so activating it moves the active cell and leaves the
    // selection alone.
    sheet.Call("Range", {"C3"}).Call("Activate");
    EXPECT_EQ(app.Call("ActiveCell").Call("Address").Text(), "$C$3");
    EXPECT_EQ(app.Call("Selection").Call("Address").Text(), "$B$2:$C$3") << "within the selection";

    // The setting is read when a workbook is added, so it shows in the next one and does not
    // change those already open.
    Put(app, "SheetsInNewWorkbook", 3);
    const Var three = app.Call("Workbooks").Call("Add");
    EXPECT_EQ(three.Call("Worksheets").Call("Count").Number(), 3);
    EXPECT_EQ(app.Call("ActiveWorkbook").Call("Name").Text(), three.Call("Name").Text());
    // Adding the workbook made it active, so sheet is no longer on screen and its cells cannot be
    // selected until its workbook is activated.
    EXPECT_EQ(Refusal(sheet.Call("Range", {"A1"}), "Select").hr, DISP_E_EXCEPTION) << "not on the active sheet";
    workbook.Call("Activate");
    EXPECT_EQ(app.Call("ActiveWorkbook").Call("Name").Text(), workbook.Call("Name").Text());

    // The flags have to remember what was written, and False reads back as the number 0.
    for (const char* flag : {"ScreenUpdating", "EnableEvents", "DisplayAlerts"}) {
        Put(app, flag, false);
        EXPECT_EQ(app.Call(flag).Number(), 0) << flag;
    }
    Put(app, "Calculation", -4135);
    EXPECT_EQ(app.Call("Calculation").Number(), -4135);
    EXPECT_EQ(app.Call("Version").Text(), "11.0");
    app.Call("Calculate");
}

} // namespace
} // namespace wbs::test
