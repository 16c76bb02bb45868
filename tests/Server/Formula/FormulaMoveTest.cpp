// Formulas moved as the application copies and fills them, and kept pointing where the
// application's point when sheets are renamed, deleted or moved: text in, text out, one named
// row per case.

#include "Server/Formula/FormulaAcceptance.h"
#include "Server/Formula/FormulaError.h"
#include "Server/Formula/FormulaMove.h"
#include "Server/Formula/FormulaText.h"
#include "Server/Formula/Parser.h"
#include "Server/Formula/SheetChanges.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace wbs::formula::test {
namespace {

// The order counts: the ends of a 3-D range and the place given to DeleteSheet both refer to it.
// The last name has a space and so needs quotes in a formula.
const std::vector<std::string> kSheets = {"Sheet1", "Sheet2", "Sheet3", "Sheet4", "My Sheet"};

// The context only points to the list, which lives as long as the tests do.
SyntaxTree Parsed(const std::string& aText) { return ParseFormula(aText, ParseContext{&kSheets}); }

TEST(FormulaMove, RelativePartsKeepTheirDistanceAndAbsoluteOnesStay)
{
    // With 2 rows and 1 column, A$1 becomes B$1, $A1 becomes $A3 and A1 becomes B3. Moving A1:$C1
    // three columns right takes the relative end past the fixed one, to D1, so the ends are
    // swapped and their $ goes with them: $C1:D1. An area with one end off the sheet is lost as a
    // whole, and sheet names in front of a reference are not touched by a move.
    const struct {
        const char* name;
        const char* formula;
        // Counted down and to the right; negative values move up and left.
        std::int64_t rows;
        std::int64_t columns;
        const char* moved;
    } cases[] = {
        {"a cell down", "=B1", 1, 0, "=B2"},
        {"a cell right", "=B1*2", 0, 2, "=D1*2"},
        {"absolute parts stay", "=$A$1+A$1+$A1+A1", 2, 1, "=$A$1+B$1+$A3+B3"},
        {"an area", "=SUM(A1:B3)", 3, 0, "=SUM(A4:B6)"},
        {"an area with one absolute end", "=SUM($A$1:A1)", 4, 0, "=SUM($A$1:A5)"},
        {"an area whose ends cross are put in order", "=SUM(A1:$C1)", 0, 3, "=SUM($C1:D1)"},
        {"whole columns move across only", "=SUM(B:C)", 5, 1, "=SUM(C:D)"},
        {"whole rows move down only", "=SUM(2:$3)", 1, 7, "=SUM(3:$3)"},
        {"another sheet", "=Sheet2!A1+'My Sheet'!B2", 1, 1, "=Sheet2!B2+'My Sheet'!C3"},
        {"a 3-D range", "=SUM(Sheet1:Sheet3!A1)", 1, 0, "=SUM(Sheet1:Sheet3!A2)"},
        {"up and left", "=C3", -2, -2, "=A1"},
        {"off the top is #REF!", "=A1+1", -1, 0, "=#REF!+1"},
        {"off the left of an area is #REF!", "=SUM(A1:B2)", 0, -1, "=SUM(#REF!)"},
        {"off the sheet on another keeps the sheet", "=Sheet2!A1", -1, 0, "=Sheet2!#REF!"},
        {"off the bottom", "=A65536", 1, 0, "=#REF!"},
        {"off the right", "=IV1", 0, 1, "=#REF!"},
        {"an absolute part never leaves", "=$A$1", -5, -5, "=$A$1"},
        {"a whole column never leaves by rows", "=A:A", -1, 0, "=A:A"},
        {"#REF! in an intersection", "=SUM(A1:B2 B1:C3)", 0, -1, "=SUM(#REF! A1:B3)"},
        {"cells of a deleted sheet move too", "=#REF!B2", 1, 0, "=#REF!B3"},
        {"texts and names are no references", "=\"A1\"&rate&INDIRECT(\"B1\")", 3, 3, "=\"A1\"&rate&INDIRECT(\"B1\")"},
        {"nothing moves by nothing", "=A1+$B2", 0, 0, "=A1+$B2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SyntaxTree tree = Parsed(c.formula);
        // The move gives a new tree and leaves the parsed one as it was, which the growth bound
        // below is taken from.
        const SyntaxTree moved = MovedFormula(tree, c.rows, c.columns);
        EXPECT_EQ(WriteFormulaText(moved), c.moved);
        // The text of a moved tree reads back as the same tree: it is a formula like any other.
        EXPECT_EQ(Parsed(WriteFormulaText(moved)), moved);
        // The bound is worked out from the tree before the move, without the distance, so it has
        // to hold for each row's move and may be larger than the real growth.
        EXPECT_LE(WriteFormulaText(moved).size(), std::string(c.formula).size() + MostGrowthOfMove(tree));
    }
}

TEST(FormulaMove, AFormulaMovedPastTheLengthLimitIsRefused)
{
    // A formula near the length limit: moved far, each of its references grows from two characters to seven.
    std::string text = "=A1";
    // Each step adds seven characters, and the loop ends at 8172. With 1168 references that grow
    // by five each, the far move adds 5840 characters; one row down turns A1 into A2 and adds
    // none.
    while (text.size() + 10 <= 8180)
        text += "+A1*1.5";
    // Accepting the text first shows that it is within the limit as written, so the refusal below
    // comes from the move alone.
    const AcceptedFormula accepted = AcceptFormula(text, ParseContext{&kSheets});
    EXPECT_THROW(AcceptTree(MovedFormula(accepted.tree, 65000, 250)), FormulaError);
    EXPECT_NO_THROW(AcceptTree(MovedFormula(accepted.tree, 1, 0)));
}

// A formula before and after a change to the workbook's sheets.
struct SheetCase {
    const char* name;
    const char* formula;
    const char* changed; // nullptr: the tree stays as it was
};

// Runs one change over each row and checks that its answer is true exactly when the row expects
// another text. A caller may rely on that answer to tell which formulas need storing again.
void ExpectChanges(const std::vector<SheetCase>& aCases, const std::function<bool(SyntaxTree&)>& aChange)
{
    for (const SheetCase& c : aCases) {
        SCOPED_TRACE(c.name);
        SyntaxTree tree = Parsed(c.formula);
        // Copied first, because the change works on the tree in place.
        const SyntaxTree before = tree;
        const bool changed = aChange(tree);
        EXPECT_EQ(changed, c.changed != nullptr);
        EXPECT_EQ(WriteFormulaText(tree), c.changed ? c.changed : WriteFormulaText(before));
        if (!changed) {
            // Compares the trees as well, since a change could alter a tree without showing in its
            // text.
            EXPECT_EQ(tree, before);
        }
    }
}

TEST(SheetChanges, ARenamedSheetIsRenamedInEveryReferenceToIt)
{
    // Sheet names match in either case. A 3-D range changes only when the sheet is one of its
    // ends, and the quotes then go around both names together, as in 'New name:Sheet4'.
    ExpectChanges(
        {
            {"a cell", "=Sheet2!A1*2", "='New name'!A1*2"},
            {"an area, written in another case", "=SUM(sheet2!A1:B2)", "=SUM('New name'!A1:B2)"},
            {"the first end of a 3-D range", "=SUM(Sheet2:Sheet4!A1)", "=SUM('New name:Sheet4'!A1)"},
            {"the last end of a 3-D range", "=SUM(Sheet1:Sheet2!A1)", "=SUM('Sheet1:New name'!A1)"},
            {"a 3-D range around it", "=SUM(Sheet1:Sheet3!A1)", nullptr},
            {"another sheet", "=Sheet3!A1+A1", nullptr},
            {"a text naming it", "=\"Sheet2!A1\"", nullptr},
            {"a deleted cell on it", "=Sheet2!#REF!", "='New name'!#REF!"},
        },
        [](SyntaxTree& aTree) { return RenameSheet(aTree, "Sheet2", "New name"); });
    // Quotes are decided anew from the new name and not kept from the old text.
    ExpectChanges({{"a name that needs no quotes loses them", "='My Sheet'!A1", "=Plain!A1"},
                   {"another sheet", "=Sheet1!A1", nullptr}},
                  [](SyntaxTree& aTree) { return RenameSheet(aTree, "My Sheet", "Plain"); });
    // Without the quotes, AB12 would read as a cell reference.
    ExpectChanges({{"a name that reads as a cell is quoted", "=Sheet1!A1", "='AB12'!A1"},
                   {"another sheet", "=Sheet3!A1", nullptr}},
                  [](SyntaxTree& aTree) { return RenameSheet(aTree, "Sheet1", "AB12"); });
    ExpectChanges({{"a quote is doubled", "=Sheet3!A1", "='It''s'!A1"}},
                  [](SyntaxTree& aTree) { return RenameSheet(aTree, "Sheet3", "It's"); });
    // A sheet's copy names itself where the original did, but 3-D ranges keep their ends.
    ExpectChanges(
        {{"a cell", "=Sheet2!A1", "='Sheet2 (2)'!A1"}, {"a 3-D range", "=SUM(Sheet1:Sheet2!A1)", nullptr}},
        [](SyntaxTree& aTree) { return RenameSheet(aTree, "Sheet2", "Sheet2 (2)", SheetNaming::SingleSheetOnly); });
}

TEST(SheetChanges, ADeletedSheetLeavesRefErrAndShrinksThreeDimensionalRanges)
{
    // kSheets: Sheet1, Sheet2, Sheet3, Sheet4, My Sheet; Sheet2 (place 1), then Sheet4 (3), are deleted.
    ExpectChanges(
        {
            {"a cell keeps its place, the sheet is gone", "=Sheet2!B3+1", "=#REF!B3+1"},
            {"an area", "=SUM(Sheet2!A1:C3)", "=SUM(#REF!A1:C3)"},
            {"whole columns", "=SUM(Sheet2!A:A)", "=SUM(#REF!A:A)"},
            {"a deleted cell on it is the error alone", "=Sheet2!#REF!", "=#REF!"},
            {"the first end of a 3-D range moves in", "=SUM(Sheet2:Sheet4!A1)", "=SUM(Sheet3:Sheet4!A1)"},
            {"the last end moves in", "=SUM(Sheet1:Sheet2!A1)", "=SUM(Sheet1!A1)"},
            {"a sheet in the middle changes no text", "=SUM(Sheet1:Sheet3!A1)", nullptr},
            {"a 3-D range elsewhere", "=SUM(Sheet3:'My Sheet'!A1)", nullptr},
            {"a reference to this sheet", "=A1", nullptr},
        },
        [](SyntaxTree& aTree) { return DeleteSheet(aTree, kSheets, 1); });
    // Deletes from the full list again, so Sheet2 is still there and Sheet4 is at place 3. When an
    // end is deleted, its neighbour inside the range takes over: in Sheet4:'My Sheet' that is My
    // Sheet, both ends are then the same, and the range is written as one sheet.
    ExpectChanges({{"the last end moves in", "=SUM(Sheet2:Sheet4!A1)", "=SUM(Sheet2:Sheet3!A1)"},
                   {"of two sheets one is left", "=SUM(Sheet4:'My Sheet'!A1)", "=SUM('My Sheet'!A1)"}},
                  [](SyntaxTree& aTree) { return DeleteSheet(aTree, kSheets, 3); });
}

TEST(SheetChanges, MovedSheetsKeepTheEndsOfThreeDimensionalRanges)
{
    // Sheet1 moved behind Sheet3: the range still runs between the same two sheets, from the one now first.
    const std::vector<std::string> moved = {"Sheet2", "Sheet3", "Sheet1", "Sheet4", "My Sheet"};
    // In the new order Sheet1 is at place 2 and Sheet3 at place 1, so the ends are swapped. Sheet4
    // is at place 3, still behind Sheet1, so that range keeps its text.
    ExpectChanges({{"ends now reversed", "=SUM(Sheet1:Sheet3!A1)", "=SUM(Sheet3:Sheet1!A1)"},
                   {"ends still in order", "=SUM(Sheet1:Sheet4!A1)", nullptr},
                   {"one sheet", "=Sheet1!A1", nullptr}},
                  [&](SyntaxTree& aTree) { return OrderSheetRanges(aTree, moved); });
}

} // namespace
} // namespace wbs::formula::test
