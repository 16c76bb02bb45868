// The range members scripts use beyond values (formats, clearing, copying, merging, hiding,
// fitting) and the workbook calls whose arguments decide a file, called by name as a script does.

#include "tests/Server/ScriptWorkbookTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace wbs::test {
namespace {

using quillmark::test::late::Call;
using quillmark::test::late::Put;
using quillmark::test::late::PutRefusal;
using quillmark::test::late::Refusal;
using quillmark::test::late::Var;

class RangeMembersTest : public ScriptWorkbookTest {
protected:
    // Each call asks the sheet for the range again, so a test reads what the sheet holds and not
    // what an earlier range object remembers.
    Var At(const char* aReference) const { return sheet.Call("Range", {aReference}); }
};

TEST_F(RangeMembersTest, NumberFormatDecidesTheTextAndTheCellsShareOrNot)
{
    Put(At("A1"), "Value", 1234.567);
    EXPECT_EQ(At("A1").Call("NumberFormat").Text(), "General");
    // The format groups thousands and rounds to two decimals for display only: 1234.567 shows as
    // 1,234.57.
    Put(At("A1"), "NumberFormat", "#,##0.00");
    EXPECT_EQ(At("A1").Call("Text").Text(), "1,234.57");
    EXPECT_EQ(At("A1").Call("Value").Number(), 1234.567) << "the value itself is kept";
    // A2 still has the General format, so the two cells have no common answer and the read gives
    // Null, as it does for other properties that differ within a range.
    EXPECT_EQ(At("A1:A2").Call("NumberFormat").Type(), VT_NULL) << "the cells differ";
    Put(At("B1"), "NumberFormat", "yyyy-mm-dd");
    // 43831 is the day number of 2020-01-01. The value goes in after the format, and the cell's
    // format alone turns the read into a date.
    Put(At("B1"), "Value", 43831);
    EXPECT_EQ(At("B1").Call("Text").Text(), "2020-01-01");
    EXPECT_EQ(At("B1").Call("Value").Type(), VT_DATE) << "a number in a date format reads as a date";
}

TEST_F(RangeMembersTest, ClearingTakesContentFormatsOrBoth)
{
    Put(At("A1:A2"), "Value", 7);
    Put(At("A1:A2").Call("Font"), "Bold", true);
    At("A1").Call("ClearContents");
    EXPECT_EQ(At("A1").Call("Value").Type(), VT_EMPTY);
    // True arrives as the Automation value -1 when read as a number, here and in the later checks
    // of yes or no properties.
    EXPECT_EQ(At("A1").Call("Font").Call("Bold").Number(), -1) << "the format stays";
    At("A2").Call("ClearFormats");
    EXPECT_EQ(At("A2").Call("Value").Number(), 7) << "the value stays";
    EXPECT_EQ(At("A2").Call("Font").Call("Bold").Number(), 0);
    // ClearContents left A1 its bold font, so this call has a format left to remove.
    At("A1").Call("Clear");
    EXPECT_EQ(At("A1").Call("Font").Call("Bold").Number(), 0);
    // A1 now has neither content nor format, while A2 still holds 7, so the used range shrinks to
    // that one cell.
    EXPECT_EQ(sheet.Call("UsedRange").Call("Address").Text(), "$A$2");
}

TEST_F(RangeMembersTest, CopyMovesFormulasAsTheApplicationDoes)
{
    Put(At("A1:A3"), "Value", quillmark::test::late::Grid({{1}, {2}, {3}}));
    Put(At("B1"), "Formula", "=A1*2+$A$1");
    Put(At("B1").Call("Font"), "Italic", true);
    At("B1").Call("Copy", {At("B2")});
    EXPECT_EQ(At("B2").Call("Formula").Text(), "=A2*2+$A$1") << "relative references move, absolute ones stay";
    // B2 is one row below B1, so A1 becomes A2 and $A$1 stays: 2 * 2 + 1 = 5.
    EXPECT_EQ(At("B2").Call("Value").Number(), 5);
    EXPECT_EQ(At("B2").Call("Font").Call("Italic").Number(), -1) << "formats come along";

    // Into another workbook: values and formats, formats made there.
    const Var other = app.Call("Workbooks").Call("Add");
    const Var target = other.Call("Worksheets", {1}).Call("Range", {"C5"});
    // The destination names only the top left cell, and the copy takes the shape of the source:
    // A1:B2 lands on C5:D6. Everything moves two columns right and four rows down, so the 2 from
    // A2 goes to C6, and A2 in the formula of B2 becomes C6 in D6.
    At("A1:B2").Call("Copy", {}, {{"Destination", target}});
    EXPECT_EQ(other.Call("Worksheets", {1}).Call("Range", {"C6"}).Call("Value").Number(), 2);
    EXPECT_EQ(other.Call("Worksheets", {1}).Call("Range", {"D6"}).Call("Formula").Text(), "=C6*2+$A$1");
    EXPECT_EQ(other.Call("Worksheets", {1}).Call("Range", {"D6"}).Call("Font").Call("Italic").Number(), -1);

    EXPECT_EQ(Refusal(At("A1"), "Copy").description, "Copy needs a Destination here: this server has no clipboard.");
    // Three rows from row 65535 would reach 65537, one past the last row, 65536. The first cell
    // would still fit, so the next check shows that the refusal comes before any writing.
    EXPECT_EQ(Refusal(At("A1:A3"), "Copy", {At("A65535")}).hr, DISP_E_EXCEPTION) << "past the sheet's edge";
    EXPECT_EQ(At("A65535").Call("Value").Type(), VT_EMPTY) << "nothing written";
}

TEST_F(RangeMembersTest, FormulaR1C1IsTheFormulaSeenFromItsOwnCell)
{
    Put(At("A1:A3"), "Value", quillmark::test::late::Grid({{1}, {2}, {3}}));
    // One R1C1 formula for a column of cells: each refers to the cell at its left.
    Put(At("B1:B3"), "FormulaR1C1", "=RC[-1]*10");
    // RC[-1] means the same row, one column to the left, so the one text gives B1, B2 and B3 each
    // a different A1 formula.
    EXPECT_EQ(At("B3").Call("Formula").Text(), "=A3*10");
    EXPECT_EQ(At("B2").Call("Value").Number(), 20);
    EXPECT_EQ(At("B2").Call("FormulaR1C1").Text(), "=RC[-1]*10");
    Put(At("C1"), "Formula", "=SUM($A$1:A3)");
    // Seen from C1, the absolute $A$1 is R1C1, and A3 is two rows down and two columns left,
    // R[2]C[-2].
    EXPECT_EQ(At("C1").Call("FormulaR1C1").Text(), "=SUM(R1C1:R[2]C[-2])");
    // The closing parenthesis is missing. The put is refused and D1 stays empty; the text is not
    // kept as a plain value.
    EXPECT_EQ(PutRefusal(At("D1"), "FormulaR1C1", "=SUM(RC[-3]").hr, DISP_E_EXCEPTION)
        << "a formula that does not parse";
    EXPECT_EQ(At("D1").Call("Value").Type(), VT_EMPTY);
}

TEST_F(RangeMembersTest, MergeKeepsTheFirstValueAndMergeCellsTellsWhatIsMerged)
{
    Put(At("A1"), "Value", "kept");
    Put(At("B2"), "Value", "lost");
    At("A1:B2").Call("Merge");
    EXPECT_EQ(At("A1").Call("Value").Text(), "kept");
    EXPECT_EQ(At("B2").Call("Value").Type(), VT_EMPTY);
    EXPECT_EQ(At("A1:B2").Call("MergeCells").Number(), -1);
    EXPECT_EQ(At("B1").Call("MergeCells").Number(), -1) << "a cell inside the merged area";
    // The range holds the merged A1:B2 and also single cells such as C3, so there is no one
    // answer.
    EXPECT_EQ(At("A1:C3").Call("MergeCells").Type(), VT_NULL) << "partly merged";
    EXPECT_EQ(At("D4").Call("MergeCells").Number(), 0);
    // Naming one cell of the merged area is enough to take the whole area apart.
    At("A1").Call("UnMerge");
    EXPECT_EQ(At("A1:B2").Call("MergeCells").Number(), 0);

    At("A5:C6").Call("Merge", {true}); // Across: one merged area per row
    EXPECT_EQ(At("A5:C5").Call("MergeCells").Number(), -1);
    // Every cell here is merged, but into two areas, A5:C5 and A6:C6. The answer is True only when
    // a single merged area covers the range.
    EXPECT_EQ(At("A5:C6").Call("MergeCells").Type(), VT_NULL);
    // Writing True to the property merges the range, as the Merge method does.
    Put(At("A8:B8"), "MergeCells", true);
    EXPECT_EQ(At("A8:B8").Call("MergeCells").Number(), -1);
}

TEST_F(RangeMembersTest, HiddenAndAutoFitBelongToWholeRowsAndColumns)
{
    // Hidden is written through the entire row. The same property put on the block A1:B2 is
    // refused further down, as that is neither whole rows nor whole columns.
    Put(At("B3").Call("EntireRow"), "Hidden", true);
    EXPECT_EQ(sheet.Call("Rows", {3}).Call("Hidden").Number(), -1);
    EXPECT_EQ(At("A3").Call("RowHeight").Number(), 0) << "a hidden row has no height";
    // Of rows 2 to 4 only row 3 is hidden, so the answer is mixed.
    EXPECT_EQ(At("A2:A4").Call("EntireRow").Call("Hidden").Type(), VT_NULL);
    Put(sheet.Call("Columns", {"C"}), "Hidden", true);
    EXPECT_EQ(At("C1").Call("ColumnWidth").Number(), 0);
    Put(sheet.Call("Columns", {"C"}), "Hidden", false);
    // A hidden column reports width 0, and showing it again brings back the width it had, here the
    // default of 8.43.
    EXPECT_EQ(At("C1").Call("ColumnWidth").Number(), 8.43);
    EXPECT_EQ(PutRefusal(At("A1:B2"), "Hidden", true).hr, DISP_E_EXCEPTION);

    Put(At("D1"), "Value", "a text much longer than a column is wide");
    sheet.Call("Columns", {"D"}).Call("AutoFit");
    // The text has 40 characters, so a column fitted to it must be well over 30 wide, whatever the
    // exact font metrics are.
    EXPECT_GT(At("D1").Call("ColumnWidth").Number(), 30);
    Put(At("D2").Call("Font"), "Size", 20);
    Put(At("D2"), "Value", "tall");
    At("D2").Call("EntireRow").Call("AutoFit");
    // A font of 20 points needs a row taller than 20 points. The check gives a lower bound only,
    // as the exact height depends on the font.
    EXPECT_GT(At("D2").Call("RowHeight").Number(), 20);
    EXPECT_EQ(Refusal(At("D1"), "AutoFit").hr, DISP_E_EXCEPTION) << "neither rows nor columns";
}

TEST_F(RangeMembersTest, AlignmentWrappingAndUnderlineTakeTheApplicationsConstants)
{
    Put(At("A1:B1"), "HorizontalAlignment", -4108); // xlCenter
    Put(At("A1"), "VerticalAlignment", -4160);      // xlTop
    Put(At("A1"), "WrapText", true);
    EXPECT_EQ(At("B1").Call("HorizontalAlignment").Number(), -4108);
    EXPECT_EQ(At("A1").Call("VerticalAlignment").Number(), -4160);
    // Only A1 was given a vertical alignment, so B1 shows the default.
    EXPECT_EQ(At("B1").Call("VerticalAlignment").Number(), -4107) << "xlBottom by default";
    // A1 wraps and B1 does not, which gives Null.
    EXPECT_EQ(At("A1:B1").Call("WrapText").Type(), VT_NULL);
    EXPECT_EQ(PutRefusal(At("A1"), "HorizontalAlignment", 99).hr, DISP_E_EXCEPTION);

    Put(At("A1").Call("Font"), "Underline", true);
    // The property takes a Boolean but answers with a style number, so True does not read back as
    // -1.
    EXPECT_EQ(At("A1").Call("Font").Call("Underline").Number(), 2) << "True is a single underline";
    Put(At("A1").Call("Font"), "Underline", -4119);
    EXPECT_EQ(At("A1").Call("Font").Call("Underline").Number(), -4119);
    EXPECT_EQ(PutRefusal(At("A1").Call("Font"), "Underline", 3).hr, DISP_E_EXCEPTION);
    Put(At("A1").Call("Interior"), "Pattern", 1);
    // Setting the pattern alone is enough to give the cell a fill, and its colour reads as white
    // both as a colour value and as a palette index.
    EXPECT_EQ(At("A1").Call("Interior").Call("Color").Number(), 0xFFFFFF) << "a solid white fill";
    EXPECT_EQ(At("A1").Call("Interior").Call("ColorIndex").Number(), 2);
    EXPECT_EQ(PutRefusal(At("A1").Call("Interior"), "Pattern", 9).hr, DISP_E_EXCEPTION) << "no hatched patterns here";
}

TEST_F(RangeMembersTest, SavesRefuseTheFormatsNotWrittenAndTakeTheirArguments)
{
    Put(At("A1"), "Value", 1);
    // Each row pairs the arguments of a refused save with the file that must not appear. The name
    // data has no extension, so the file to look for is data.xls, the name a successful save would
    // use.
    const struct {
        const char* what;
        std::vector<Var> positional;
        std::vector<std::pair<std::string_view, Var>> named;
        const char* file;
    } refused[] = {
        {"an .xlsm name", {"c:\\Donnees\\book.xlsm"}, {}, "book.xlsm"},
        {"an .ods name", {"c:\\Donnees\\book.ODS"}, {}, "book.ODS"},
        {"xlExcel12 (.xlsb)", {"c:\\Donnees\\book.xls"}, {{"FileFormat", 50}}, "book.xls"},
        {"xlHtml", {"c:\\Donnees\\data"}, {{"FileFormat", 44}}, "data.xls"},
    };
    for (const auto& entry : refused) {
        const auto answer = Refusal(workbook, "SaveAs", entry.positional, entry.named);
        EXPECT_EQ(answer.hr, DISP_E_EXCEPTION) << entry.what;
        EXPECT_EQ(answer.description, "SaveAs method of Workbook class failed") << entry.what;
        // A refusal must leave nothing on disk, not even an empty or partial file.
        EXPECT_FALSE(std::filesystem::exists(Donnees() / entry.file)) << entry.what;
    }

    Call(workbook, "SaveAs", {"c:\\Donnees\\plain"}, {{"FileFormat", 56}});
    EXPECT_TRUE(std::filesystem::exists(Donnees() / "plain.xls")) << "the extension is added";
    // SaveAs moves the workbook to its new file, so its name changes. SaveCopyAs below does not.
    EXPECT_EQ(workbook.Call("Name").Text(), "plain.xls");

    // This change makes the workbook unsaved, and Saved must still read 0 after the copy is
    // written.
    Put(At("A1"), "Value", 2);
    Call(workbook, "SaveCopyAs", {"c:\\Donnees\\copy.xls"});
    EXPECT_TRUE(std::filesystem::exists(Donnees() / "copy.xls"));
    EXPECT_EQ(workbook.Call("Name").Text(), "plain.xls") << "a copy leaves the workbook as it was";
    EXPECT_EQ(workbook.Call("Saved").Number(), 0);

    // SaveAs called on the sheet writes a workbook file too.
    sheet.Call("SaveAs", {"c:\\Donnees\\bysheet.xls"});
    EXPECT_TRUE(std::filesystem::exists(Donnees() / "bysheet.xls"));

    Put(At("A1"), "Value", 3);
    // The positional arguments are whether to save and the file name. The 3 has not been saved
    // before, so finding it in closed.xls shows that Close wrote the file. The workbook and its
    // sheet are gone after this, and the rest uses the application and the reopened workbook.
    Call(workbook, "Close", {true, "c:\\Donnees\\closed.xls"});
    const Var closed = app.Call("Workbooks").Call("Open", {"c:\\Donnees\\closed.xls"});
    EXPECT_EQ(closed.Call("Worksheets", {1}).Call("Range", {"A1"}).Call("Value").Number(), 3);

    EXPECT_EQ(app.Call("Workbooks").Call("Add", {-4167}).Call("Sheets").Call("Count").Number(), 1);
    EXPECT_EQ(Refusal(app.Call("Workbooks"), "Add", {-4109}).hr, DISP_E_EXCEPTION) << "no chart sheets here";
    EXPECT_EQ(Refusal(closed.Call("Sheets"), "Add", {}, {{"Type", -4109}}).hr, DISP_E_EXCEPTION);
}

TEST_F(RangeMembersTest, TheNewFormatsSurviveASaveAndAnOpen)
{
    Put(At("A1"), "Value", 0.5);
    Put(At("A1"), "NumberFormat", "0.0%");
    Put(At("A1"), "HorizontalAlignment", -4152);
    Put(At("A1"), "WrapText", true);
    Put(At("A1").Call("Font"), "Underline", 2);
    Put(At("A1").Call("Borders", {9}), "LineStyle", 1);
    At("B2:C3").Call("Merge");
    Put(sheet.Call("Rows", {4}), "Hidden", true);
    Put(sheet.Call("Columns", {"E"}), "Hidden", true);
    Call(workbook, "SaveAs", {"c:\\Donnees\\formats.xls"});
    // The workbook is closed before the file is opened, so the reads below come from the file and
    // not from the workbook still in memory.
    Call(workbook, "Close");

    const Var opened = app.Call("Workbooks").Call("Open", {"c:\\Donnees\\formats.xls"});
    const Var reopened = opened.Call("Worksheets", {1});
    const Var a1 = reopened.Call("Range", {"A1"});
    // The text checks two things at once: 0.5 came back as the value, and 0.0% as its format.
    EXPECT_EQ(a1.Call("Text").Text(), "50.0%");
    EXPECT_EQ(a1.Call("HorizontalAlignment").Number(), -4152);
    EXPECT_EQ(a1.Call("WrapText").Number(), -1);
    EXPECT_EQ(a1.Call("Font").Call("Underline").Number(), 2);
    EXPECT_EQ(a1.Call("Borders", {9}).Call("LineStyle").Number(), 1);
    EXPECT_EQ(reopened.Call("Range", {"B2:C3"}).Call("MergeCells").Number(), -1);
    EXPECT_EQ(reopened.Call("Rows", {4}).Call("Hidden").Number(), -1);
    EXPECT_EQ(reopened.Call("Columns", {"E"}).Call("Hidden").Number(), -1);
}

} // namespace
} // namespace wbs::test
