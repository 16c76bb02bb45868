// Comments (with their authors) and defined names made through the object model, saved as .xls
// and .xlsx, opened again by the server and read by a peer: xlrd for the .xls, openpyxl for the
// .xlsx.

#include "tests/Server/ScriptWorkbookTest.h"
#include "tests/Support/HostCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace wbs::test {
namespace {

using quillmark::test::RunCommand;
using quillmark::test::late::Call;
using quillmark::test::late::Put;
using quillmark::test::late::Var;

constexpr const char* kPython = "/usr/bin/python3";

// A peer's reading of the file: one line per comment ("comment A1 text by author") and per name
// ("name Rate <its definition or its scope> shown").
struct PeerCheck {
    const char* script;
};

constexpr PeerCheck kXlrd{R"py(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
for sheet in book.sheets():
    for (row, column), note in sorted(sheet.cell_note_map.items()):
        print("comment", sheet.name, xlrd.cellname(row, column), note.text, "by", note.author,
              "shown" if note.show else "hidden")
for name in book.name_obj_list:
    print("name", name.name, name.scope, "hidden" if name.hidden else "shown")
)py"};

constexpr PeerCheck kOpenpyxl{R"py(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
for sheet in book.worksheets:
    for row in sheet.iter_rows():
        for cell in row:
            if cell.comment:
                print("comment", sheet.title, cell.coordinate, cell.comment.text, "by", cell.comment.author)
for name in book.defined_names.definedName:
    print("name", name.name, name.attr_text, name.localSheetId, "hidden" if name.hidden else "shown")
)py"};

struct FileRow {
    const char* name;
    const char* file;
    const PeerCheck* peer;
    std::vector<std::string> peerLines;
};

class CommentsAndNamesFilesTest : public ScriptWorkbookTest {
protected:
    // Two comments by two authors, a workbook's names (a range, a constant, a hidden one), a
    // sheet's own, and a formula using them.
    void MakeWorkbook()
    {
        Put(sheet.Call("Range", {"A1:A3"}), "Value", quillmark::test::late::Grid({{1}, {2}, {3}}));
        Put(app, "UserName", "Ann Author");
        sheet.Call("Range", {"A1"}).Call("AddComment", {"first note"});
        Put(app, "UserName", "J\xC3\xBCrgen");
        Put(sheet.Call("Range", {"C2"}).Call("AddComment", {"second\nline"}), "Visible", true);
        const Var names = workbook.Call("Names");
        names.Call("Add", {"Amounts", sheet.Call("Range", {"A1:A3"})});
        names.Call("Add", {"Rate", 0.5});
        names.Call("Add", {"Secret", "=2", false});
        sheet.Call("Names").Call("Add", {"Own", "=$A$3"});
        Put(sheet.Call("Range", {"B1"}), "Formula", "=SUM(Amounts)*Rate+Own");
    }

    void ExpectTheWorkbook(const Var& aWorkbook)
    {
        const Var first = aWorkbook.Call("Worksheets", {1});
        const Var note = first.Call("Range", {"A1"}).Call("Comment");
        ASSERT_TRUE(note.IsObject());
        EXPECT_EQ(note.Call("Text").Text(), "first note");
        EXPECT_EQ(note.Call("Author").Text(), "Ann Author");
        EXPECT_EQ(first.Call("Range", {"C2"}).Call("Comment").Call("Text").Text(), "second\nline");
        EXPECT_EQ(first.Call("Range", {"C2"}).Call("Comment").Call("Author").Text(), "J\xC3\xBCrgen");
        EXPECT_EQ(first.Call("Range", {"C2"}).Call("Comment").Call("Visible").Number(), -1);
        EXPECT_EQ(note.Call("Visible").Number(), 0);
        EXPECT_EQ(first.Call("Comments").Call("Count").Number(), 2);

        const Var names = aWorkbook.Call("Names");
        EXPECT_EQ(names.Call("Count").Number(), 4);
        EXPECT_EQ(names.Call("Item", {"Amounts"}).Call("RefersTo").Text(), "=Sheet1!$A$1:$A$3");
        EXPECT_EQ(names.Call("Item", {"Rate"}).Call("RefersTo").Text(), "=0.5");
        EXPECT_EQ(names.Call("Item", {"Secret"}).Call("Visible").Number(), 0);
        EXPECT_EQ(names.Call("Item", {"Sheet1!Own"}).Call("RefersTo").Text(), "=Sheet1!$A$3");
        EXPECT_EQ(first.Call("Range", {"B1"}).Call("Value").Number(), 6);

        // Still usable: a new name and a change reach the formulas after the file was read.
        Put(names.Call("Item", {"Rate"}), "RefersTo", "=1");
        EXPECT_EQ(first.Call("Range", {"B1"}).Call("Value").Number(), 9);
    }
};

TEST_F(CommentsAndNamesFilesTest, AreSavedReadBackAndSeenByAPeer)
{
    std::vector<FileRow> rows = {
        {"Excel 97-2003",
         "kept.xls",
         &kXlrd,
         {"comment Sheet1 A1 first note by Ann Author hidden", "comment Sheet1 C2 second\nline by J\xC3\xBCrgen shown",
          "name Amounts -1 shown", "name Rate -1 shown", "name Secret -1 hidden", "name Own 0 shown"}},
    };
#if defined(QUILLMARK_PACKAGE_FORMATS)
    rows.push_back({".xlsx",
                    "kept.xlsx",
                    &kOpenpyxl,
                    {"comment Sheet1 A1 first note by Ann Author", "comment Sheet1 C2 second\nline by J\xC3\xBCrgen",
                     "name Amounts Sheet1!$A$1:$A$3 None shown", "name Rate 0.5 None shown",
                     "name Secret 2 None hidden", "name Own Sheet1!$A$3 0 shown"}});
#endif
    MakeWorkbook();
    for (const FileRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string windowsName = std::string("c:\\Donnees\\") + row.file;
        Call(workbook, "SaveCopyAs", {windowsName}); // the format its extension names
        const Var reopened = app.Call("Workbooks").Call("Open", {windowsName});
        ExpectTheWorkbook(reopened);
        Call(reopened, "Close", {}, {{"SaveChanges", false}});

        const std::filesystem::path script = Donnees() / "peer.py";
        std::ofstream(script) << row.peer->script;
        const auto outcome = RunCommand("PYTHONIOENCODING=utf-8 " + std::string(kPython) + " '" + script.string() +
                                        "' '" + (Donnees() / row.file).string() + "'");
        if (outcome.status != 0 && outcome.output.find("No module named") != std::string::npos)
            continue; // the peer is not installed
        if (outcome.status == -1)
            continue; // no host program runs under Windows
        ASSERT_EQ(outcome.status, 0) << outcome.output;
        for (const std::string& line : row.peerLines)
            EXPECT_NE(outcome.output.find(line + "\n"), std::string::npos) << line << "\n" << outcome.output;
    }
}

} // namespace
} // namespace wbs::test
