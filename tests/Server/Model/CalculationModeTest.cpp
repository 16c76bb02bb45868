// Application.Calculation: in manual calculation a write recalculates only the formula written,
// and what depends on it keeps the value it showed until Calculate (Application, Worksheet,
// Range), CalculateFull, a save or the return to automatic calculation, as the application does.

#include "tests/Server/ServerCalls.h"
#include "tests/Support/LateBound.h"
#include "tests/Support/ServerPrefix.h"

#include "Server/Xls/XlsFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace wbs::test {
namespace {

using quillmark::test::late::Call;
using quillmark::test::late::Put;
using quillmark::test::late::PutRefusal;
using quillmark::test::late::Var;

constexpr LONG kAutomatic = -4105;
constexpr LONG kManual = -4135;

// Drives the server by member name, as a script would. A test gets its own COM initialization,
// prefix and application, with one new workbook whose first worksheet is the sheet that At and
// ValueAt read. The calculation mode belongs to the application, so a test that leaves it manual
// does not affect the next one.
class CalculationModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // S_OK, not S_FALSE, is required: S_FALSE would mean that COM was already initialized on
        // this thread, for instance because an earlier test did not balance its call.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        mPrefix = std::make_unique<quillmark::test::ServerPrefix>();
        app = Var(CreateApplication().Get());
        workbook = app.Call("Workbooks").Call("Add");
        sheet = workbook.Call("Worksheets", {1});
    }

    void TearDown() override
    {
        // Objects are released from the sheet outwards, and app is kept until Quit has been called
        // through it. All of them must be gone before CoUninitialize, and the prefix outlives the
        // application that ran in it.
        sheet = Var();
        workbook = Var();
        Call(app, "Quit");
        app = Var();
        mPrefix.reset();
        CoUninitialize();
    }

    Var At(const char* aReference) const { return sheet.Call("Range", {aReference}); }
    double ValueOf(const Var& aSheet, const char* aCell) const
    {
        return aSheet.Call("Range", {aCell}).Call("Value").Number();
    }
    double ValueAt(const char* aCell) const { return ValueOf(sheet, aCell); }
    const quillmark::test::ServerPrefix& Prefix() const { return *mPrefix; }

    Var app;
    Var workbook;
    Var sheet;

private:
    std::unique_ptr<quillmark::test::ServerPrefix> mPrefix;
};

TEST_F(CalculationModeTest, ManualCalculationHoldsDependentsBackUntilCalculate)
{
    EXPECT_EQ(app.Call("Calculation").Number(), kAutomatic) << "the default";
    Put(At("A1"), "Value", 1);
    Put(At("B1"), "Formula", "=A1*2");
    Put(At("C1"), "Formula", "=B1+1");
    // The chain in automatic mode: A1 = 1 gives B1 = 2 and C1 = 3. These are the values that B1
    // and C1 go on showing after the switch to manual.
    EXPECT_EQ(ValueAt("C1"), 3);

    Put(app, "Calculation", static_cast<int>(kManual));
    EXPECT_EQ(app.Call("Calculation").Number(), kManual);
    // Automatic calculation would now give B1 = 10 and C1 = 11.
    Put(At("A1"), "Value", 5);
    EXPECT_EQ(ValueAt("B1"), 2) << "the old value, until a calculation";
    EXPECT_EQ(ValueAt("C1"), 3);
    // A formula written is calculated by itself, from what the cells show now.
    Put(At("D1"), "Formula", "=A1*10");
    EXPECT_EQ(ValueAt("D1"), 50);
    Put(At("E1"), "Formula", "=B1+100");
    // 2 + 100, from the value B1 shows. Calculating B1 first would have given 110, so writing a
    // formula must not pull in the stale cells it reads.
    EXPECT_EQ(ValueAt("E1"), 102) << "B1 still shows its old value";
    Put(At("B1:B3"), "Formula", "=A1+1");
    // B1 now reads =A1+1, which is 5 + 1. C1 is due to become 7 but still shows the 3 it had at
    // the start.
    EXPECT_EQ(ValueAt("B1"), 6) << "the formulas written are calculated";
    EXPECT_EQ(ValueAt("C1"), 3) << "not what reads them";
    EXPECT_EQ(PutRefusal(At("F1"), "Formula", "=A1*").hr, DISP_E_EXCEPTION) << "a formula is still checked";

    app.Call("Calculate");
    EXPECT_EQ(ValueAt("B1"), 6);
    EXPECT_EQ(ValueAt("C1"), 7);
    EXPECT_EQ(ValueAt("E1"), 106);
    EXPECT_EQ(app.Call("Calculation").Number(), kManual) << "Calculate leaves the mode as it is";
    // This makes B1 due for 8 and C1 for 9. C1 shows 7 until the mode changes, and that change
    // alone must bring the 9.
    Put(At("A1"), "Value", 7);
    EXPECT_EQ(ValueAt("C1"), 7);

    Put(app, "Calculation", static_cast<int>(kAutomatic));
    EXPECT_EQ(ValueAt("C1"), 9) << "back to automatic, what waited is calculated";
    Put(At("A1"), "Value", 8);
    EXPECT_EQ(ValueAt("C1"), 10);
}

TEST_F(CalculationModeTest, WorksheetAndRangeCalculateOnlyTheirOwnFormulas)
{
    const Var other = workbook.Call("Worksheets").Call("Add", {}, {{"After", sheet}});
    Put(At("A1"), "Value", 1);
    Put(At("B1"), "Formula", "=A1+1");
    Put(At("B2"), "Formula", "=B1*10");
    Put(At("C1"), "Formula", "=A1+2");
    Put(other.Call("Range", {"A1"}), "Formula", "=Sheet1!A1+3");
    Put(app, "Calculation", static_cast<int>(kManual));
    // Before this write the cells show B1 = 2, B2 = 20, C1 = 3 and 4 on the other sheet. The three
    // calculations below then bring them up to date bit by bit, so their order matters to the
    // expected values.
    Put(At("A1"), "Value", 10);

    other.Call("Calculate");
    EXPECT_EQ(ValueOf(other, "A1"), 13);
    EXPECT_EQ(ValueAt("B1"), 2) << "another sheet waits";

    At("B1").Call("Calculate");
    EXPECT_EQ(ValueAt("B1"), 11);
    EXPECT_EQ(ValueAt("B2"), 20) << "what reads the range waits";
    EXPECT_EQ(ValueAt("C1"), 3) << "a cell outside the range waits";

    sheet.Call("Calculate");
    // B2 takes the 11 that B1 got from the range's calculation: 11 * 10.
    EXPECT_EQ(ValueAt("B2"), 110);
    EXPECT_EQ(ValueAt("C1"), 12);
}

TEST_F(CalculationModeTest, NewWorkbooksFollowTheModeAndSavingCalculatesFirst)
{
    Put(app, "Calculation", static_cast<int>(kManual));
    const Var book = app.Call("Workbooks").Call("Add");
    const Var first = book.Call("Worksheets", {1});
    Put(first.Call("Range", {"A1"}), "Value", 1);
    Put(first.Call("Range", {"B1"}), "Formula", "=A1*3");
    Put(first.Call("Range", {"A1"}), "Value", 2);
    EXPECT_EQ(ValueOf(first, "B1"), 3) << "a workbook added in manual calculation is manual too";

    book.Call("SaveAs", {"c:\\Donnees\\manual.xls"});
    EXPECT_EQ(ValueOf(first, "B1"), 6) << "calculated before it was saved";
    // The file is read straight from the folder behind c:\Donnees, not through the server, so this
    // checks what was written and not what the open workbook shows. {0, 1} is row 0, column 1,
    // that is B1.
    const WorkbookData saved = LoadXlsFile(Prefix().DonneesFolder() / "manual.xls");
    EXPECT_EQ(saved.ValueAt(0, {0, 1}), CellValueView{6.0});
}

TEST_F(CalculationModeTest, CalculateFullRecalculatesResultsAFileCached)
{
    // A file whose cached result is stale: only a full calculation computes a formula nothing
    // changed for.
    WorkbookData data;
    data.AddSheet("Sheet1");
    data.SetCell(0, {0, 0}, Cell{4.0, "", 0});
    // B1 carries the formula =A1*2 with 99 as its stored result, while A1 holds 4. Opening the
    // file and Calculate both leave the 99, and CalculateFull gives 4 * 2 = 8.
    data.SetCell(0, {0, 1}, Cell{99.0, "=A1*2", 0});
    SaveXlsFile(Prefix().DonneesFolder() / "stale.xls", data);
    const Var opened = app.Call("Workbooks").Call("Open", {"c:\\Donnees\\stale.xls"});
    const Var first = opened.Call("Worksheets", {1});
    app.Call("Calculate");
    EXPECT_EQ(ValueOf(first, "B1"), 99) << "nothing changed";
    app.Call("CalculateFull");
    EXPECT_EQ(ValueOf(first, "B1"), 8);
}

} // namespace
} // namespace wbs::test
