// Cell comments through the object model, called by name as a script does: Range.AddComment,
// Range.Comment and ClearComments, the Comment's Text (in its method forms), Author, Delete, Parent,
// Next and Previous, and a sheet's Comments collection.

#include "tests/Server/ScriptWorkbookTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wbs::test {
namespace {

using quillmark::test::late::Call;
using quillmark::test::late::ForEach;
using quillmark::test::late::Put;
using quillmark::test::late::Refusal;
using quillmark::test::late::Var;

// Runs on the application, workbook and sheet that the base class supplies. Most checks fetch the
// comment again through its cell, so they test what the sheet keeps and not just what one comment
// object remembers.
class CommentMembersTest : public ScriptWorkbookTest {
protected:
    Var At(const char* aReference) const { return sheet.Call("Range", {aReference}); }

    // The addresses come in the order in which the collection enumerates its comments, so
    // comparing the result with a list checks the order as well as which cells have one.
    std::vector<std::string> CommentedCells() const
    {
        std::vector<std::string> cells;
        for (const Var& comment : ForEach(sheet.Call("Comments")))
            cells.push_back(comment.Call("Parent").Call("Address").Text());
        return cells;
    }
};

TEST_F(CommentMembersTest, AddCommentGivesOneCellACommentByTheApplicationsUser)
{
    EXPECT_FALSE(app.Call("UserName").Text().empty()) << "the login name to begin with";
    // The author is taken from UserName at the moment AddComment runs. Changing the name to Bo
    // further down affects only comments added after that.
    Put(app, "UserName", "Ann Author");
    const Var comment = At("B2").Call("AddComment", {"first note"});
    ASSERT_TRUE(comment.IsObject());
    EXPECT_EQ(comment.Call("Text").Text(), "first note");
    EXPECT_EQ(comment.Call("Author").Text(), "Ann Author");
    EXPECT_EQ(comment.Call("Parent").Call("Address").Text(), "$B$2");
    // Visible is a VARIANT_BOOL read as a number: false is 0 and true is -1, not 1.
    EXPECT_EQ(comment.Call("Visible").Number(), 0) << "shown when the cell is pointed at";
    Put(comment, "Visible", true);
    EXPECT_EQ(At("B2").Call("Comment").Call("Visible").Number(), -1);
    EXPECT_EQ(At("B2").Call("Comment").Call("Text").Text(), "first note");
    // Reading Comment from several cells answers for the first one, whereas AddComment on several
    // cells is refused below.
    EXPECT_EQ(At("B2:C3").Call("Comment").Call("Author").Text(), "Ann Author") << "the first cell's";

    const Var none = At("C3").Call("Comment");
    // Nothing is an object variant without an object in it. The type is checked as well, because
    // an empty variant would not be an object either, yet a script could not test it with Is
    // Nothing.
    EXPECT_EQ(none.Type(), VT_DISPATCH);
    EXPECT_FALSE(none.IsObject()) << "Nothing where there is no comment";

    const auto refused = Refusal(At("B2"), "AddComment", {"second"});
    EXPECT_EQ(refused.hr, DISP_E_EXCEPTION) << "a cell has one comment at most";
    EXPECT_EQ(refused.description, "AddComment method of Range class failed");
    EXPECT_EQ(At("B2").Call("Comment").Call("Text").Text(), "first note") << "the first one stays";
    EXPECT_EQ(Refusal(At("D1:D2"), "AddComment", {"x"}).hr, DISP_E_EXCEPTION) << "a comment belongs to one cell";
    // One character over the limit of 32767. The check after it makes sure that the refused call
    // did not leave an empty comment behind in D1.
    EXPECT_EQ(Refusal(At("D1"), "AddComment", {std::string(32768, 'x')}).description,
              "A comment holds at most 32767 characters.");
    EXPECT_FALSE(At("D1").Call("Comment").IsObject());

    EXPECT_EQ(At("E5").Call("AddComment").Call("Text").Text(), "") << "Text may be left out";
    Put(app, "UserName", "Bo");
    EXPECT_EQ(At("E6").Call("AddComment", {42}).Call("Text").Text(), "42") << "a number as its text";
    EXPECT_EQ(At("E6").Call("Comment").Call("Author").Text(), "Bo");
    EXPECT_EQ(At("B2").Call("Comment").Call("Author").Text(), "Ann Author") << "each keeps its own author";
}

// Text(Text, Start, Overwrite) on a comment reading "Hello world"; each form answers the text it leaves.
TEST_F(CommentMembersTest, TextReadsReplacesInsertsAndOverwrites)
{
    struct Row {
        const char* name;
        std::vector<Var> arguments;
        std::vector<std::pair<std::string_view, Var>> named;
        std::string expected;
    };
    // In "Hello world" the w is character 7 and the d is character 11. Inserting "big " at 7
    // pushes the w along, and overwriting with "W" at 7 replaces that one letter. "d!!" at 11
    // replaces the d and adds two characters. A Start of 100 is beyond the 11 characters and is
    // taken as the end.
    const std::vector<Row> rows = {
        {"no argument reads it", {}, {}, "Hello world"},
        {"Text alone replaces it", {"Bye"}, {}, "Bye"},
        {"Start inserts there", {"big ", 7}, {}, "Hello big world"},
        {"Overwrite writes over what stands there", {"W", 7, true}, {}, "Hello World"},
        {"Overwrite past the end makes it longer", {"d!!", 11, true}, {}, "Hello world!!"},
        {"Start past the end appends", {"!", 100}, {}, "Hello world!"},
        {"named arguments", {}, {{"Start", 1}, {"Text", ">"}}, ">Hello world"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // AddComment refuses a cell that already has a comment, so the one from the previous row
        // has to go first.
        At("A1").Call("ClearComments");
        const Var comment = At("A1").Call("AddComment", {"Hello world"});
        EXPECT_EQ(comment.Call("Text", row.arguments, row.named).Text(), row.expected);
        EXPECT_EQ(At("A1").Call("Comment").Call("Text").Text(), row.expected) << "kept in the cell";
    }
    At("B1").Call("AddComment", {"\xE6\x97\xA5\xE6\x9C\xAC"});
    // The first character takes three bytes in UTF-8, so Start 2 puts the x after byte 3. Counting
    // bytes would split the character.
    EXPECT_EQ(At("B1").Call("Comment").Call("Text", {"x", 2}).Text(), "\xE6\x97\xA5x\xE6\x9C\xAC")
        << "Start counts characters, not bytes";
    // A1 still holds the result of the last row, ">Hello world", and both refused calls must leave
    // it like that.
    const Var comment = At("A1").Call("Comment");
    EXPECT_EQ(Refusal(comment, "Text", {"x", 0}).hr, DISP_E_EXCEPTION) << "characters count from 1";
    EXPECT_EQ(Refusal(comment, "Text", {std::string(32768, 'x')}).hr, DISP_E_EXCEPTION);
    EXPECT_EQ(comment.Call("Text").Text(), ">Hello world") << "nothing changed by a refused call";
}

TEST_F(CommentMembersTest, TheSheetsCommentsGoRowByRowAndGoAwayAsAsked)
{
    // Added out of order on purpose, so that the order of the collection cannot be mistaken for
    // the order of adding. Row 1 comes first, with B1 before C1, then A2 and D4.
    for (const char* cell : {"C1", "A2", "B1", "D4"})
        At(cell).Call("AddComment", {std::string("on ") + cell});
    const Var comments = sheet.Call("Comments");
    EXPECT_EQ(comments.Call("Count").Number(), 4);
    EXPECT_EQ(CommentedCells(), (std::vector<std::string>{"$B$1", "$C$1", "$A$2", "$D$4"}));
    EXPECT_EQ(comments.Call("Item", {1}).Call("Text").Text(), "on B1");
    EXPECT_EQ(sheet.Call("Comments", {3}).Call("Text").Text(), "on A2") << "Comments(3): the default member";
    // Positions run from 1 to 4 here, so 0 and 5 are the nearest ones outside on either side.
    EXPECT_EQ(Refusal(comments, "Item", {0}).hr, DISP_E_BADINDEX);
    EXPECT_EQ(Refusal(comments, "Item", {5}).hr, DISP_E_BADINDEX);
    EXPECT_EQ(comments.Call("Parent").Call("Name").Text(), "Sheet1");

    const Var second = comments.Call("Item", {2});
    EXPECT_EQ(second.Call("Next").Call("Text").Text(), "on A2");
    EXPECT_EQ(second.Call("Previous").Call("Text").Text(), "on B1");
    EXPECT_FALSE(comments.Call("Item", {4}).Call("Next").IsObject()) << "Nothing after the last";
    EXPECT_FALSE(comments.Call("Item", {1}).Call("Previous").IsObject());

    // The object stands for the comment on C1, not for position 2. After the deletion A2 moves up
    // to that position, but the old object answers that it is disconnected and does not turn into
    // A2's comment.
    second.Call("Delete");
    EXPECT_EQ(Refusal(second, "Text").hr, RPC_E_DISCONNECTED) << "a deleted comment's object";
    EXPECT_EQ(CommentedCells(), (std::vector<std::string>{"$B$1", "$A$2", "$D$4"}));

    // The area covers B1 and A2, which leaves only D4.
    At("A1:B2").Call("ClearComments");
    EXPECT_EQ(CommentedCells(), (std::vector<std::string>{"$D$4"}));
    Put(At("D4"), "Value", 5);
    At("D4").Call("ClearContents");
    EXPECT_EQ(CommentedCells(), (std::vector<std::string>{"$D$4"})) << "ClearContents keeps comments";
    At("D4").Call("Clear");
    // This is the collection object fetched at the start of the test, so it follows the sheet's
    // changes and is not a snapshot.
    EXPECT_EQ(comments.Call("Count").Number(), 0) << "Clear takes them too";
}

TEST_F(CommentMembersTest, ASheetsCopyHasItsComments)
{
    Put(app, "UserName", "Ann Author");
    At("B2").Call("AddComment", {"copied"});
    sheet.Call("Copy", {}, {{"After", sheet}});
    // The copy was placed after the first sheet, so it is the second one.
    const Var copy = workbook.Call("Worksheets", {2});
    EXPECT_EQ(copy.Call("Range", {"B2"}).Call("Comment").Call("Text").Text(), "copied");
    EXPECT_EQ(copy.Call("Range", {"B2"}).Call("Comment").Call("Author").Text(), "Ann Author");
    // Clearing the comment on the copy must leave the original in place, which shows that the two
    // sheets do not share it.
    copy.Call("Range", {"B2"}).Call("ClearComments");
    EXPECT_EQ(At("B2").Call("Comment").Call("Text").Text(), "copied") << "the copy's own";
}

// Range.Copy carries each cell's comment, author and all, to the copied cell; a target cell whose
// source has none loses its own, as its content goes. Comments on B1 ("on B1") and C2 ("on C2")
// to begin with, and one on E5 ("old") where some copies land.
TEST_F(CommentMembersTest, ARangesCopyCarriesItsComments)
{
    struct Row {
        const char* name;
        const char* source;
        const char* destination;
        std::vector<std::string> commented; // the sheet's commented cells afterwards, with their texts
    };
    // The distance from source to target decides where a comment lands. B1:C2 copied to D4 moves 3
    // rows down and 2 columns right, so B1 goes to D4 and C2 to E5, where "on C2" replaces "old".
    // Copied to C2 the areas overlap: B1 goes to C2 and C2 to D3, so C2's comment has to be read
    // before it is overwritten, or D3 would get "on B1".
    const std::vector<Row> rows = {
        {"one cell", "B1", "D1", {"$B$1 on B1", "$D$1 on B1", "$C$2 on C2", "$E$5 old"}},
        {"an area, at its distance", "B1:C2", "D4", {"$B$1 on B1", "$C$2 on C2", "$D$4 on B1", "$E$5 on C2"}},
        {"a cell without one clears the target's", "A1", "E5", {"$B$1 on B1", "$C$2 on C2"}},
        {"over itself, shifted", "B1:C2", "C2", {"$B$1 on B1", "$C$2 on B1", "$D$3 on C2", "$E$5 old"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sheet.Call("Cells").Call("ClearComments");
        Put(app, "UserName", "Ann Author");
        At("B1").Call("AddComment", {"on B1"});
        At("C2").Call("AddComment", {"on C2"});
        // The copy below runs while the user is Bo. An author taken from the current user and not
        // from the source comment would therefore show up in the checks after the loop.
        Put(app, "UserName", "Bo");
        At("E5").Call("AddComment", {"old"});
        At(row.source).Call("Copy", {At(row.destination)});
        std::vector<std::string> commented;
        for (const Var& comment : ForEach(sheet.Call("Comments")))
            commented.push_back(comment.Call("Parent").Call("Address").Text() + " " + comment.Call("Text").Text());
        EXPECT_EQ(commented, row.commented);
    }
    EXPECT_EQ(At("C2").Call("Comment").Call("Author").Text(), "Ann Author") << "the copy keeps its author";

    const Var other = app.Call("Workbooks").Call("Add");
    At("B1:C2").Call("Copy", {other.Call("Worksheets", {1}).Call("Range", {"A1"})});
    const Var copied = other.Call("Worksheets", {1}).Call("Range", {"A1"}).Call("Comment");
    ASSERT_TRUE(copied.IsObject()) << "into another workbook too";
    EXPECT_EQ(copied.Call("Text").Text(), "on B1");
    EXPECT_EQ(copied.Call("Author").Text(), "Ann Author");

    // The source is two rows high and would need row 65537. The list after it is still the one the
    // last table row left, so the copy is refused before anything is written.
    EXPECT_EQ(Refusal(At("B1:C2"), "Copy", {At("A65536")}).hr, DISP_E_EXCEPTION) << "past the sheet's edge";
    EXPECT_EQ(CommentedCells(), (std::vector<std::string>{"$B$1", "$C$2", "$D$3", "$E$5"})) << "nothing moved";
}

} // namespace
} // namespace wbs::test
