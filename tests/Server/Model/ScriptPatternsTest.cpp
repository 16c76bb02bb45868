// Call sequences as automation scripts make them, through names as a script engine resolves
// them: one test per pattern the scripts rely on.

#include "tests/Server/ServerCalls.h"
#include "tests/Support/LateBound.h"
#include "tests/Support/ServerPrefix.h"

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

class ScriptPatternsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        mPrefix = std::make_unique<quillmark::test::ServerPrefix>();
        app = Var(CreateApplication().Get());
        ASSERT_TRUE(app.IsObject());
        workbook = app.Call("Workbooks").Call("Add");
        sheet = workbook.Call("Worksheets", {1});
        ASSERT_TRUE(sheet.IsObject());
    }

    void TearDown() override
    {
        sheet = Var();
        workbook = Var();
        if (app.IsObject())
            Call(app, "Quit");
        app = Var();
        mPrefix.reset();
        CoUninitialize();
    }

    std::filesystem::path Donnees() const { return mPrefix->DonneesFolder(); }

    Var app;
    Var workbook;
    Var sheet;

private:
    std::unique_ptr<quillmark::test::ServerPrefix> mPrefix;
};

TEST_F(ScriptPatternsTest, IndexedAssignmentWritesTheCell)
{
    Put(sheet, "Cells", 5, {2, 3});              // ws.Cells(2, 3) = 5
    Put(sheet.Call("Cells"), "Item", 6, {2, 4}); // $ws.Cells.Item(2, 4) = 6
    Put(sheet, "Range", "text", {"A1"});         // $ws.Range("A1") = "text"
    const Var cells = sheet.Call("Cells");       // Set c = ws.Cells: c(3, 3) = 7
    Put(cells, "_Default", 7, {3, 3});
    Put(sheet.Call("Range", {"B5"}), "_Default", true); // ws.Range("B5") = True through the default

    EXPECT_EQ(sheet.Call("Range", {"C2"}).Call("Value").Number(), 5);
    EXPECT_EQ(sheet.Call("Range", {"D2"}).Call("Value").Number(), 6);
    EXPECT_EQ(sheet.Call("Range", {"A1"}).Call("Value").Text(), "text");
    EXPECT_EQ(sheet.Call("Range", {"C3"}).Call("Value").Number(), 7);
    EXPECT_EQ(sheet.Call("Range", {"B5"}).Call("Value").Number(), -1);

    // A property that takes no value and answers none refuses the write.
    EXPECT_EQ(PutRefusal(sheet.Call("Cells", {1, 1}), "Row", 3).hr, DISP_E_MEMBERNOTFOUND);
}

TEST_F(ScriptPatternsTest, DefaultMembersAnswerTheValueAndTheItem)
{
    Put(sheet, "Cells", 42, {2, 3});
    EXPECT_EQ(ValueOf(sheet.Call("Cells", {2, 3})).Number(), 42) << "x = ws.Cells(r, c)";
    const Var cells = sheet.Call("Cells");
    EXPECT_EQ(cells.Call("_Default", {2, 3}).Call("Address").Text(), "$C$2") << "Cells(2, 3) on a held Cells";

    EXPECT_EQ(workbook.Call("Sheets", {"sheet1"}).Call("Name").Text(), "Sheet1");
    EXPECT_EQ(workbook.Call("Worksheets", {1}).Call("Index").Number(), 1);
    EXPECT_EQ(app.Call("Workbooks", {1}).Call("Name").Text(), workbook.Call("Name").Text());
    Put(sheet, "Range", workbook.Call("Name"), {"E1"});
    EXPECT_EQ(app.Call("Workbooks", {sheet.Call("Range", {"E1"})}).Call("Name").Text(), workbook.Call("Name").Text())
        << "an index given as an object is its default value";
    EXPECT_EQ(sheet.Call("Rows", {3}).Call("Address").Text(), "$A$3:$IV$3");
    EXPECT_EQ(sheet.Call("Columns", {2}).Call("Address").Text(), "$B$1:$B$65536");

    // Cells(r, c) is read as Cells' default member with (r, c): a failure names Cells.
    const auto refused = Refusal(sheet, "Cells", {0, 1});
    EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(refused.description, "Unable to get the Cells property of the Worksheet class");
    EXPECT_EQ(Refusal(workbook, "Worksheets", {9}).hr, DISP_E_BADINDEX);
}

TEST_F(ScriptPatternsTest, ForEachWalksWorkbooksSheetsAndCellsInOrder)
{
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
    for (const Var& each : ForEach(sheet.Call("Range", {"B2:C3"}).Call("Rows")))
        rows.push_back(each.Call("Address").Text());
    EXPECT_EQ(rows, (std::vector<std::string>{"$B$2:$C$2", "$B$3:$C$3"}));
}

TEST_F(ScriptPatternsTest, NamedAndLeftOutArgumentsBindAsTheScriptMeantThem)
{
    const std::string first = "c:\\Donnees\\named.xls";
    Put(sheet, "Cells", 1, {1, 1});
    Call(workbook, "SaveAs", {first}, {{"FileFormat", 56}}); // SaveAs(path, FileFormat=56)
    EXPECT_TRUE(std::filesystem::exists(Donnees() / "named.xls"));
    EXPECT_EQ(workbook.Call("FullName").Text(), first);

    // SaveAs p, 56, , , , False: the left-out arguments in the middle are VT_ERROR PARAMNOTFOUND.
    const std::string second = "c:\\Donnees\\middle.xls";
    Call(workbook, "SaveAs", {second, 56, Var::Missing(), Var::Missing(), Var::Missing(), false});
    EXPECT_TRUE(std::filesystem::exists(Donnees() / "middle.xls"));

    Put(sheet, "Cells", 2, {1, 1});
    Call(workbook, "Close", {}, {{"SaveChanges", false}}); // Close(SaveChanges=False)
    const Var reopened = app.Call("Workbooks").Call("Open", {}, {{"Filename", second}, {"ReadOnly", true}});
    EXPECT_EQ(reopened.Call("Worksheets", {1}).Call("Cells", {1, 1}).Call("Value").Number(), 1)
        << "the change was not saved";

    // A required argument left out.
    EXPECT_EQ(Refusal(app.Call("Workbooks"), "Open", {Var::Missing()}).hr, DISP_E_PARAMNOTOPTIONAL);
}

} // namespace
} // namespace wbs::test
