// Defined names with relative references: a name keeps them as distances from the cell that was
// active when it was defined, and a formula using the name takes them from its own cell. Every
// cell of the sheet's corner holds a value of its own (100 * row + column), so a formula reading
// the wrong cell shows it.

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
constexpr const char* kOffice = "/usr/bin/soffice";

// Names defined in LibreOffice from a base cell: "Above" the cell one row up (from B2, B1),
// "LeftTwo" the two cells up and left of it (from B3, A1:A2); B2, A3 and B3 use them.
constexpr const char* kLibreOfficeNames = R"fods(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body>
  <office:spreadsheet>
   <table:table table:name="Sheet1">
    <table:table-row><table:table-cell office:value-type="float" office:value="1"/><table:table-cell office:value-type="float" office:value="2"/></table:table-row>
    <table:table-row><table:table-cell office:value-type="float" office:value="3"/><table:table-cell table:formula="of:=Above*10"/></table:table-row>
    <table:table-row><table:table-cell table:formula="of:=Above*10"/><table:table-cell table:formula="of:=SUM(LeftTwo)"/></table:table-row>
   </table:table>
   <table:named-expressions>
    <table:named-range table:name="Above" table:base-cell-address="$Sheet1.$B$2" table:cell-range-address="$Sheet1.B1"/>
    <table:named-range table:name="LeftTwo" table:base-cell-address="$Sheet1.$B$3" table:cell-range-address="$Sheet1.A1:A2"/>
   </table:named-expressions>
  </office:spreadsheet>
 </office:body>
</office:document>
)fods";

class RelativeNamesTest : public ScriptWorkbookTest {
protected:
    void SetUp() override
    {
        ScriptWorkbookTest::SetUp();
        std::vector<std::vector<Var>> grid;
        for (int row = 1; row <= 12; ++row) {
            grid.emplace_back();
            for (int column = 1; column <= 8; ++column)
                grid.back().emplace_back(100.0 * row + column);
        }
        Put(At("A1:H12"), "Value", quillmark::test::late::Grid(grid));
    }

    Var At(const std::string& aReference) const { return sheet.Call("Range", {aReference}); }
    Var Names() const { return workbook.Call("Names"); }
    double ValueAt(const std::string& aReference) const { return At(aReference).Call("Value").Number(); }
    double SumOf(const std::string& anArea) const
    {
        double sum = 0;
        for (const Var& cell : quillmark::test::late::ForEach(At(anArea)))
            sum += cell.Call("Value").Number();
        return sum;
    }

    // Defines a name the way a row says, with aActive the active cell.
    Var Define(const char* aName, const char* aActive, const char* aStyle, const char* aDefinition) const
    {
        At(aActive).Call("Select");
        return Names().Call("Add", {}, {{"Name", aName}, {aStyle, aDefinition}});
    }
};

struct UseRow {
    const char* name;
    const char* active;     // the cell active when the name is defined
    const char* style;      // "RefersTo" or "RefersToR1C1"
    const char* definition; // of the name "Near"
    const char* formula;    // using it
    // The cells using it, each with the area it must read there (summed when several).
    std::vector<std::pair<const char*, const char*>> uses;
    double factor = 1; // what the definition does with what it reads: times this, plus A12 when added
    bool plusA12 = false;
};

TEST_F(RelativeNamesTest, ARelativeNameReadsFromTheCellUsingIt)
{
    const std::vector<UseRow> rows = {
        {"one row up, as the macro recorder writes it", "A1", "RefersToR1C1", "=Sheet1!R[-1]C", "=Near",
         {{"C5", "C4"}, {"D9", "D8"}, {"H2", "H1"}}},
        {"one row up and one column left, in A1 style from B2", "B2", "RefersTo", "=Sheet1!A1", "=Near",
         {{"C5", "B4"}, {"D9", "C8"}, {"B2", "A1"}}},
        {"a relative column, an absolute row", "C3", "RefersTo", "=Sheet1!A$2", "=Near",
         {{"C5", "A2"}, {"H9", "F2"}}},
        {"an absolute column, a relative row", "E4", "RefersTo", "=Sheet1!$B5", "=Near",
         {{"C5", "B6"}, {"H9", "B10"}}},
        {"the three cells above, summed", "D4", "RefersToR1C1", "=Sheet1!R[-3]C:R[-1]C", "=SUM(Near)",
         {{"A4", "A1:A3"}, {"F12", "F9:F11"}}},
        {"an area up and to the left, in a calculation", "C3", "RefersTo", "=SUM(Sheet1!A1:B2)*2", "=Near",
         {{"C3", "A1:B2"}, {"H10", "F8:G9"}}, 2},
        {"a reference without a sheet, on the active sheet", "B3", "RefersTo", "=A2", "=Near+0",
         {{"E7", "D6"}}},
        {"a name defined by a relative name", "A1", "RefersTo", "=Sheet1!$A$12+Inner", "=Near",
         {{"C5", "C4"}, {"G3", "G2"}}, 1, true},
        {"an absolute reference stays where it is", "F6", "RefersTo", "=Sheet1!$B$3", "=Near",
         {{"C5", "B3"}, {"H11", "B3"}}},
    };
    Define("Inner", "B3", "RefersTo", "=Sheet1!B2"); // one row up
    for (const UseRow& row : rows) {
        SCOPED_TRACE(row.name);
        Define("Near", row.active, row.style, row.definition);
        for (const auto& [cell, reads] : row.uses) {
            SCOPED_TRACE(cell);
            const std::string saved = At(cell).Call("Formula").Text();
            Put(At(cell), "Formula", row.formula);
            EXPECT_EQ(ValueAt(cell), SumOf(reads) * row.factor + (row.plusA12 ? ValueAt("A12") : 0));
            Put(At(cell), "Formula", saved);
        }
    }
}

TEST_F(RelativeNamesTest, AChangeToTheCellAboveRecalculatesTheFormulaBelow)
{
    Define("Above", "A1", "RefersToR1C1", "=Sheet1!R[-1]C");
    Put(At("C5"), "Formula", "=Above*2");
    Put(At("D9"), "Formula", "=Above*2");
    Put(At("C4"), "Value", 7);
    EXPECT_EQ(ValueAt("C5"), 14);
    EXPECT_EQ(ValueAt("D9"), 2 * ValueAt("D8")) << "another cell's use is left as it was";
    Put(At("D8"), "Formula", "=C4+1");
    Put(At("C4"), "Value", 20);
    EXPECT_EQ(ValueAt("D9"), 42) << "through a chain of formulas";
    // Redefined, the same uses read their new cells.
    Names().Call("Item", {"Above"}).Call("Delete");
    Define("Above", "C3", "RefersTo", "=Sheet1!B2");
    EXPECT_EQ(ValueAt("C5"), 2 * ValueAt("B4"));
}

struct ShownRow {
    const char* name;
    const char* active; // when RefersTo is read
    const char* refersTo;
    const char* refersToR1C1;
};

TEST_F(RelativeNamesTest, RefersToShowsTheDefinitionFromTheActiveCell)
{
    Define("Above", "B2", "RefersTo", "=Sheet1!$A1:B1");
    const Var above = Names().Call("Item", {"Above"});
    const std::vector<ShownRow> rows = {
        {"where it was defined", "B2", "=Sheet1!$A1:B1", "=Sheet1!R[-1]C1:R[-1]C"},
        {"further down and right", "E9", "=Sheet1!$A8:E8", "=Sheet1!R[-1]C1:R[-1]C"},
        {"at A1, one row up is the last row", "A1", "=Sheet1!$A65536:A65536", "=Sheet1!R[-1]C1:R[-1]C"},
    };
    for (const ShownRow& row : rows) {
        SCOPED_TRACE(row.name);
        At(row.active).Call("Select");
        EXPECT_EQ(above.Call("RefersTo").Text(), row.refersTo);
        EXPECT_EQ(above.Call("RefersToR1C1").Text(), row.refersToR1C1);
    }
    At("E9").Call("Select");
    EXPECT_EQ(Names().Call("Item", {}, {{"RefersTo", "=Sheet1!$A8:E8"}}).Call("Name").Text(), "Above");
    EXPECT_EQ(above.Call("RefersToRange").Call("Address").Text(), "$A$8:$E$8");
}

// Saved and opened again, a relative name still reads from the cell using it; the file keeps it
// as seen from A1, as a peer reads it.
TEST_F(RelativeNamesTest, ARelativeNameKeepsItsDistancesThroughFiles)
{
    struct FileRow {
        const char* file;
        const char* peer;
        const char* peerLine;
    };
    std::vector<FileRow> rows = {{"relative.xls", R"py(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
for name in book.name_obj_list:
    print("name", name.name, repr(name.result.value) if name.result else None)
)py",
                                  "name Above [Ref3D(coords=(0, 1, -1, 0, 0, 1), relflags=(0, 0, 1, 1, 1, 1))]"}};
#if defined(QUILLMARK_PACKAGE_FORMATS)
    rows.push_back({"relative.xlsx", R"py(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
for name in book.defined_names.definedName:
    print("name", name.name, name.attr_text)
)py",
                    "name Above Sheet1!A1048576"});
#endif
    Define("Above", "B2", "RefersTo", "=Sheet1!B1");
    Define("Fixed", "B2", "RefersTo", "=Sheet1!$C$3");
    Put(At("C5"), "Formula", "=Above+Fixed");
    for (const FileRow& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string windowsName = std::string("c:\\Donnees\\") + row.file;
        Call(workbook, "SaveCopyAs", {windowsName});
        const Var reopened = app.Call("Workbooks").Call("Open", {windowsName});
        const Var first = reopened.Call("Worksheets", {1});
        EXPECT_EQ(first.Call("Range", {"C5"}).Call("Value").Number(), ValueAt("C4") + ValueAt("C3"));
        Put(first.Call("Range", {"D9"}), "Formula", "=Above");
        EXPECT_EQ(first.Call("Range", {"D9"}).Call("Value").Number(), ValueAt("D8")) << "a new use after the file";
        Put(first.Call("Range", {"C4"}), "Value", 1);
        EXPECT_EQ(first.Call("Range", {"C5"}).Call("Value").Number(), 1 + ValueAt("C3"));
        Call(reopened, "Close", {}, {{"SaveChanges", false}});

        const std::filesystem::path script = Donnees() / "peer.py";
        std::ofstream(script) << row.peer;
        const auto outcome = RunCommand(std::string(kPython) + " '" + script.string() + "' '" +
                                        (Donnees() / row.file).string() + "'");
        if (outcome.status != 0 && outcome.output.find("No module named") != std::string::npos)
            continue; // the peer is not installed
        if (outcome.status == -1)
            continue; // no host program runs under Windows
        ASSERT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_NE(outcome.output.find(std::string(row.peerLine) + "\n"), std::string::npos) << outcome.output;
    }
}

// LibreOffice writes a relative name into an Excel 97-2003 file as distances (xlrd reads one row
// up as -1), into an .ods one from its base cell; the server takes them from each cell using it.
TEST_F(RelativeNamesTest, ALibreOfficeFilesRelativeNamesReadFromTheCellsUsingThem)
{
#ifdef _WIN32
    GTEST_SKIP() << "LibreOffice is the host's";
#else
    if (!std::filesystem::exists(kOffice))
        GTEST_SKIP() << "LibreOffice is not installed";
    std::ofstream(Donnees() / "made.fods") << kLibreOfficeNames;
    std::vector<const char*> kinds = {"xls"};
#if defined(QUILLMARK_PACKAGE_FORMATS)
    kinds.push_back("ods"); // the .ods form counts from the name's base cell
#endif
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        const std::string file = std::string("made.") + kind;
        const auto converted = RunCommand(std::string(kOffice) + " --headless --norestore -env:UserInstallation=file://" +
                                          (Donnees() / "office-profile").string() + " --convert-to " + kind +
                                          " --outdir '" + Donnees().string() + "' '" + (Donnees() / "made.fods").string() + "'");
        ASSERT_TRUE(std::filesystem::exists(Donnees() / file)) << converted.output;
        const Var made = app.Call("Workbooks").Call("Open", {"c:\\Donnees\\" + file});
        const Var first = made.Call("Worksheets", {1});
        const auto value = [&](const char* aCell) { return first.Call("Range", {aCell}).Call("Value").Number(); };
        EXPECT_EQ(value("B2"), 20) << "B1 * 10";
        EXPECT_EQ(value("A3"), 30) << "A2 * 10";
        EXPECT_EQ(value("B3"), 4) << "A1 + A2";
        Put(first.Call("Range", {"A2"}), "Value", 7);
        EXPECT_EQ(value("A3"), 70);
        EXPECT_EQ(value("B3"), 8);
        Put(first.Call("Range", {"E6"}), "Formula", "=Above+SUM(LeftTwo)");
        Put(first.Call("Range", {"E5"}), "Value", 5);
        Put(first.Call("Range", {"D4"}), "Value", 6);
        EXPECT_EQ(value("E6"), 5 + 6) << "E5, and D4:D5 of which D5 is empty";
        EXPECT_EQ(made.Call("Names").Call("Item", {"Above"}).Call("RefersToR1C1").Text(), "=Sheet1!R[-1]C");
        Call(made, "Close", {}, {{"SaveChanges", false}});
    }
#endif
}

} // namespace
} // namespace wbs::test
