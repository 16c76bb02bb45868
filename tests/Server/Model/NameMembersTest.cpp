// Defined names through the object model, called by name as a script does: Workbook.Names and
// Worksheet.Names (Count, Item, Add, For Each) and the Name object (Name and its rename, RefersTo,
// Value, Visible, RefersToRange, Delete), with formulas seeing each change at once.

#include "tests/Server/ScriptWorkbookTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wbs::test {
namespace {

using quillmark::test::late::Call;
using quillmark::test::late::ForEach;
using quillmark::test::late::Grid;
using quillmark::test::late::Put;
using quillmark::test::late::PutRefusal;
using quillmark::test::late::Refusal;
using quillmark::test::late::Var;

// Defines, redefines, renames and deletes names late bound, and watches the formulas that use
// them. Each test starts from the cells A1:A3 holding 1, 2 and 3, so the expected results can be
// worked out from those numbers. A name belongs either to the workbook or to one sheet, and much
// of the checking is about which of two equal texts a lookup or a formula finds. Name objects are
// kept in variables across changes, because they must follow their name through a rename and stop
// answering once it is deleted. Refused calls are checked for their error and for leaving names
// and formulas as they were.
constexpr SCODE kNameError = static_cast<SCODE>(0x800A07ED); // #NAME?

class NameMembersTest : public ScriptWorkbookTest {
protected:
    // The base fixture must run first, since At works on the sheet it provides.
    void SetUp() override
    {
        ScriptWorkbookTest::SetUp();
        Put(At("A1:A3"), "Value", Grid({{1}, {2}, {3}}));
    }

    Var At(const char* aReference) const { return sheet.Call("Range", {aReference}); }
    Var Names() const { return workbook.Call("Names"); }

    // The type is tested before scode is read, because a VARIANT keeps its value in a union and
    // scode means something only for VT_ERROR.
    static bool IsNameError(const Var& aValue)
    {
        return aValue.Type() == VT_ERROR && aValue.Raw()->scode == kNameError;
    }

    // Goes through For Each instead of Item, so the enumeration and its order are tested as well.
    // A sheet's own name comes back with its sheet in front, as in Sheet1!Own.
    std::vector<std::string> Listed(const Var& aNames) const
    {
        std::vector<std::string> names;
        for (const Var& name : ForEach(aNames))
            names.push_back(name.Call("Name").Text());
        return names;
    }
};

TEST_F(NameMembersTest, ANameAddedRedefinedOrDeletedReachesTheFormulasAtOnce)
{
    // The formula is accepted before its name exists and just computes to #NAME?. It is not
    // written again below, so each new value comes from recalculation.
    Put(At("B1"), "Formula", "=Rate*2");
    EXPECT_TRUE(IsNameError(At("B1").Call("Value"))) << "not defined yet";

    // Rate becomes 0.5, and B1 gives 0.5 * 2.
    const Var rate = Names().Call("Add", {"Rate", 0.5});
    EXPECT_EQ(rate.Call("Name").Text(), "Rate");
    EXPECT_EQ(At("B1").Call("Value").Number(), 1);
    EXPECT_EQ(Names().Call("Count").Number(), 1);
    EXPECT_EQ(workbook.Call("Names", {"rate"}).Call("RefersTo").Text(), "=0.5") << "by text, without regard to case";
    EXPECT_EQ(Names().Call("Item", {1}).Call("Value").Text(), "=0.5");
    EXPECT_EQ(ValueOf(rate).Text(), "=0.5") << "the default member";

    Put(rate, "RefersTo", "=3");
    EXPECT_EQ(At("B1").Call("Value").Number(), 6);
    // Value sets the definition just as RefersTo does. A3 holds 3, so Rate is 4 and B1 is 8.
    Put(rate, "Value", "=Sheet1!$A$3+1");
    EXPECT_EQ(At("B1").Call("Value").Number(), 8);
    // The text differs only in case, so this redefines Rate instead of adding a second name, and
    // the object obtained earlier shows the new definition.
    Names().Call("Add", {}, {{"Name", "RATE"}, {"RefersTo", "=5"}});
    EXPECT_EQ(Names().Call("Count").Number(), 1) << "adding a name defined already redefines it";
    EXPECT_EQ(At("B1").Call("Value").Number(), 10);
    EXPECT_EQ(rate.Call("RefersTo").Text(), "=5") << "the object follows its name";
    EXPECT_EQ(workbook.Call("Saved").Number(), 0);

    rate.Call("Delete");
    EXPECT_EQ(Names().Call("Count").Number(), 0);
    EXPECT_TRUE(IsNameError(At("B1").Call("Value")));
    // The two errors differ: an object kept from before the deletion is disconnected, while
    // looking the name up again is a bad index.
    EXPECT_EQ(Refusal(rate, "RefersTo").hr, RPC_E_DISCONNECTED) << "a deleted name's object";
    EXPECT_EQ(Refusal(Names(), "Item", {"Rate"}).hr, DISP_E_BADINDEX);
    EXPECT_EQ(Refusal(Names(), "Item", {1}).hr, DISP_E_BADINDEX);
}

// What RefersTo may be, what the name then keeps, and what a formula using it computes.
TEST_F(NameMembersTest, RefersToTakesReferencesRangesFormulasAndConstants)
{
    struct Row {
        const char* name;
        Var refersTo;
        std::string kept;
        std::string formula; // using the name "Given"
        Var value;
    };
    // The value column follows from A1:A3: the two-area range adds 1 + 3, and the calculation
    // gives 6 * 2. A quote inside a text constant is doubled in the definition kept.
    const std::vector<Row> rows = {
        {"a reference with its sheet", "=Sheet1!$A$1:$A$3", "=Sheet1!$A$1:$A$3", "=SUM(Given)", 6},
        {"a reference without a sheet is on the active one", "=$A$2", "=Sheet1!$A$2", "=Given*10", 20},
        {"a Range object", At("A2:A3"), "=Sheet1!$A$2:$A$3", "=SUM(Given)", 5},
        {"a Range of two areas", sheet.Call("Range", {"A1,A3"}), "=(Sheet1!$A$1,Sheet1!$A$3)", "=SUM(Given)", 4},
        {"a calculation", "=sum(Sheet1!$A$1:$A$3)*2", "=SUM(Sheet1!$A$1:$A$3)*2", "=Given", 12},
        {"a number", 0.25, "=0.25", "=Given", 0.25},
        {"a text without \"=\" is a text constant", "Hi \"you\"", "=\"Hi \"\"you\"\"\"", "=Given", "Hi \"you\""},
        {"a Boolean", true, "=TRUE", "=Given", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row defines the same name, so from the second row on Add replaces a definition.
        // That is why the count is 1 after the loop and the last definition, =TRUE, is the one
        // left.
        const Var given = Names().Call("Add", {"Given", row.refersTo});
        EXPECT_EQ(given.Call("RefersTo").Text(), row.kept);
        Put(At("C1"), "Formula", row.formula);
        const Var value = At("C1").Call("Value");
        // The expected value's type picks the comparison; the Boolean is compared as a number.
        if (row.value.Type() == VT_BSTR)
            EXPECT_EQ(value.Text(), row.value.Text());
        else
            EXPECT_EQ(value.Number(), row.value.Number());
    }
    // A definition that does not parse adds no name: the count below is still 1.
    const auto refused = Refusal(Names(), "Add", {"Broken", "=SUM(A1"});
    EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(refused.description, "The formula you typed contains an error.");
    EXPECT_EQ(PutRefusal(Names().Call("Item", {"Given"}), "RefersTo", "=1+").hr, DISP_E_EXCEPTION);
    EXPECT_EQ(Names().Call("Item", {"Given"}).Call("RefersTo").Text(), "=TRUE") << "kept as it was";
    EXPECT_EQ(Names().Call("Count").Number(), 1);

    // As the macro recorder writes it: RefersToR1C1, relative references counted from the active cell (A1).
    const Var recorded = Names().Call("Add", {}, {{"Name", "Recorded"}, {"RefersToR1C1", "=Sheet1!R1C1:R[2]C"}});
    // R1C1 is absolute and becomes $A$1. R[2]C is two rows below the active cell A1 in the same
    // column, so it becomes the relative A3.
    EXPECT_EQ(recorded.Call("RefersTo").Text(), "=Sheet1!$A$1:A3");
    EXPECT_EQ(recorded.Call("RefersToR1C1").Text(), "=Sheet1!R1C1:R[2]C");
    Put(recorded, "RefersToR1C1", "=Sheet1!R2C1*2");
    EXPECT_EQ(recorded.Call("RefersTo").Text(), "=Sheet1!$A$2*2");
}

// Names the application refuses, and some it takes that look close to them.
TEST_F(NameMembersTest, ANameMustReadAsANameInAFormula)
{
    struct Row {
        const char* name;
        std::string text;
        bool accepted;
    };
    // The refused texts would read as something else in a formula: a cell, a row or column in R1C1
    // style, a number or a constant. IV65536 is the sheet's last cell, so it is still a reference.
    // The two long texts sit on either side of the limit of 255 characters.
    const std::vector<Row> rows = {
        {"empty", "", false},
        {"with a space", "two words", false},
        {"a cell", "A1", false},
        {"a cell in lower case", "iv65536", false},
        {"an R1C1 cell", "R1C1", false},
        {"an R1C1 row", "r5", false},
        {"the R1C1 own cell", "RC", false},
        {"the R1C1 own column", "C", false},
        {"a first digit", "1st", false},
        {"a Boolean", "TRUE", false},
        {"an operator", "a+b", false},
        {"longer than 255 characters", std::string(256, 'n'), false},
        {"a sheet that is not there", "Nowhere!Rate", false},
        {"a first underscore", "_rate", true},
        {"a full stop and digits", "tax.2024", true},
        {"R and C among other letters", "R2D2", true},
        {"a function's name", "Sum", true},
        {"255 characters", std::string(255, 'n'), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Refusal makes the call even when it succeeds and then reports S_OK, so the accepted rows
        // do define their names.
        const auto answer = Refusal(Names(), "Add", {row.text, "=1"});
        if (row.accepted) {
            EXPECT_EQ(answer.hr, S_OK) << answer.description;
        } else {
            EXPECT_EQ(answer.hr, DISP_E_EXCEPTION);
            EXPECT_EQ(answer.description, "That name is not valid.");
        }
    }
    // The order ignores case: the run of n comes before R2D2 and Sum, whereas by character code
    // the capitals would come first.
    EXPECT_EQ(Listed(Names()), (std::vector<std::string>{"_rate", std::string(255, 'n'), "R2D2", "Sum", "tax.2024"}))
        << "only the names taken, in the order of their text";
}

TEST_F(NameMembersTest, ARangesNameIsTheNameThatStandsForIt)
{
    // Assigning a text to a range's Name defines a workbook name with an absolute reference to
    // that range.
    Put(At("A1:A3"), "Name", "Total"); // Range("A1:A3").Name = "Total"
    EXPECT_EQ(Names().Call("Item", {"Total"}).Call("RefersTo").Text(), "=Sheet1!$A$1:$A$3");
    // The first Name gives the Name object that stands for the range, the second gives that
    // object's text.
    EXPECT_EQ(At("A1:A3").Call("Name").Call("Name").Text(), "Total");
    Put(At("B1"), "Formula", "=SUM(Total)");
    EXPECT_EQ(At("B1").Call("Value").Number(), 6);
    // A sheet in front of the text makes the name that sheet's own, and reading it back keeps the
    // sheet.
    Put(At("A2"), "Name", "Sheet1!Own");
    EXPECT_EQ(At("A2").Call("Name").Call("Name").Text(), "Sheet1!Own");
    // A1:A2 lies inside Total's cells but is not the same range, so there is no name to return.
    EXPECT_EQ(Refusal(At("A1:A2"), "Name").hr, DISP_E_EXCEPTION) << "no name stands for exactly those cells";
    EXPECT_EQ(PutRefusal(At("C1"), "Name", "A1").description, "That name is not valid.");
    EXPECT_EQ(Names().Call("Count").Number(), 2);
}

TEST_F(NameMembersTest, ASheetsCopyHasItsOwnNamesNamingTheCopy)
{
    workbook.Call("Worksheets").Call("Add", {}, {{"After", sheet}}); // Sheet2
    // The sheet just added is the active one. Sheet1 is activated again so that $A$2, given
    // without a sheet, means its own cell.
    sheet.Call("Activate");
    sheet.Call("Names").Call("Add", {"Own", "=$A$2"});
    sheet.Call("Names").Call("Add", {"Far", "=Sheet2!$A$1"});
    sheet.Call("Copy", {}, {{"After", sheet}});
    // The copy is placed right after Sheet1, so it is second and Sheet2 moves to third.
    const Var copy = workbook.Call("Worksheets", {2});
    // The copy's name has a space and parentheses, so it is quoted in front of each of its names.
    EXPECT_EQ(Listed(copy.Call("Names")), (std::vector<std::string>{"'Sheet1 (2)'!Far", "'Sheet1 (2)'!Own"}));
    EXPECT_EQ(copy.Call("Names", {"Own"}).Call("RefersTo").Text(), "='Sheet1 (2)'!$A$2");
    EXPECT_EQ(copy.Call("Names", {"Far"}).Call("RefersTo").Text(), "=Sheet2!$A$1") << "another sheet stays";
    // The copy's A2 becomes 5 while the original's stays 2, so the result tells which of them Own
    // points to: 50 here, not 20.
    Put(copy.Call("Range", {"A2"}), "Value", 5);
    Put(copy.Call("Range", {"B1"}), "Formula", "=Own*10");
    EXPECT_EQ(copy.Call("Range", {"B1"}).Call("Value").Number(), 50) << "the copy's own cell";
    EXPECT_EQ(sheet.Call("Names", {"Own"}).Call("RefersTo").Text(), "=Sheet1!$A$2") << "the original's unchanged";

    sheet.Call("Copy"); // into a new workbook
    const Var other = app.Call("ActiveWorkbook");
    EXPECT_EQ(Listed(other.Call("Names")), (std::vector<std::string>{"Sheet1!Own"}))
        << "a name of the first workbook's other sheets is left behind";
}

TEST_F(NameMembersTest, ASheetsOwnNamesComeBeforeTheWorkbooksInItsFormulas)
{
    const Var second = workbook.Call("Worksheets").Call("Add", {}, {{"After", sheet}});
    Put(second, "Name", "Other Sheet");
    sheet.Call("Activate");
    const Var local = sheet.Call("Names").Call("Add", {"Amount", "=$A$1"});
    // Two names now have the text Amount: Sheet1's own, pointing to A1, and the workbook's,
    // pointing to A3. Their values, 1 and 3, show below which one was found.
    Names().Call("Add", {"Amount", "=Sheet1!$A$3"});
    // The third argument is Visible, so the name starts hidden. It is still listed and counted.
    second.Call("Names").Call("Add", {"Hidden", "=7", false});
    // The sheet in the text makes this a name of Other Sheet, even though it is added through the
    // workbook's collection.
    Names().Call("Add", {"'Other Sheet'!Rate", "=0.1"});

    EXPECT_EQ(local.Call("Name").Text(), "Sheet1!Amount");
    EXPECT_EQ(local.Call("RefersTo").Text(), "=Sheet1!$A$1") << "the name's own sheet";
    EXPECT_EQ(local.Call("Parent").Call("Name").Text(), "Sheet1");
    EXPECT_EQ(Names().Call("Item", {"Amount"}).Call("Parent").Call("Name").Text(), "Sheet1")
        << "the active sheet's own name first";
    EXPECT_EQ(Names().Call("Item", {"Sheet1!Amount"}).Call("RefersTo").Text(), "=Sheet1!$A$1");
    // Names are sorted by their text without the sheet, and at equal text the workbook's comes
    // before a sheet's own.
    EXPECT_EQ(Listed(Names()),
              (std::vector<std::string>{"Amount", "Sheet1!Amount", "'Other Sheet'!Hidden", "'Other Sheet'!Rate"}));
    EXPECT_EQ(Listed(sheet.Call("Names")), (std::vector<std::string>{"Sheet1!Amount"}));
    EXPECT_EQ(second.Call("Names").Call("Count").Number(), 2);
    // Looking up by definition finds the workbook's Amount, which the lookup by plain text above
    // passes over for Sheet1's.
    EXPECT_EQ(Names().Call("Item", {}, {{"RefersTo", "=Sheet1!$A$3"}}).Call("Name").Text(), "Amount");
    EXPECT_EQ(Names().Call("Item", {"Sheet1!Amount"}).Call("Index").Number(), 2);

    const Var hidden = second.Call("Names", {"Hidden"});
    EXPECT_EQ(hidden.Call("Visible").Number(), 0);
    Put(hidden, "Visible", true);
    // An automation Boolean that is true reads as -1 when taken as a number.
    EXPECT_EQ(hidden.Call("Visible").Number(), -1);

    Put(At("B1"), "Formula", "=Amount");
    Put(second.Call("Range", {"B1"}), "Formula", "=Amount+Rate");
    EXPECT_EQ(At("B1").Call("Value").Number(), 1) << "Sheet1's own";
    // Sheet1's own Amount does not count here, so the workbook's gives 3, and the sheet's own Rate
    // adds 0.1.
    EXPECT_EQ(second.Call("Range", {"B1"}).Call("Value").Number(), 3.1) << "the workbook's, and the sheet's own Rate";
    Put(At("B2"), "Formula", "=Rate");
    EXPECT_TRUE(IsNameError(At("B2").Call("Value"))) << "another sheet's own name is not seen";

    EXPECT_EQ(local.Call("RefersToRange").Call("Address").Text(), "$A$1");
    EXPECT_EQ(Refusal(hidden, "RefersToRange").hr, DISP_E_EXCEPTION) << "a constant is no range";

    // Both the definition and the name's own prefix take the sheet's new text, as the last listing
    // shows.
    Put(sheet, "Name", "Renamed");
    EXPECT_EQ(Names().Call("Item", {"Amount"}).Call("RefersTo").Text(), "=Renamed!$A$1") << "definitions follow";
    // Hidden and Rate belong to this sheet and go with it, which leaves the two names called
    // Amount.
    second.Call("Delete");
    EXPECT_EQ(Refusal(hidden, "Name").hr, RPC_E_DISCONNECTED) << "a deleted sheet's own names go with it";
    EXPECT_EQ(Listed(Names()), (std::vector<std::string>{"Amount", "Renamed!Amount"}));
}

// Name.Name put renames: formulas and definitions using the name show the new text and compute
// as before; those that find another name of that text (a sheet's own first) are left alone.
TEST_F(NameMembersTest, ARenamedNameTakesItsFormulasAlong)
{
    const Var second = workbook.Call("Worksheets").Call("Add", {}, {{"After", sheet}}); // Sheet2
    sheet.Call("Activate");
    const Var rate = Names().Call("Add", {"Rate", 0.5});
    // Sheet2 gets its own Rate of 10 beside the workbook's 0.5. The same formula text therefore
    // means different names on the two sheets, and a rename must tell them apart.
    second.Call("Names").Call("Add", {"Rate", 10});
    // Written in lower case, and used inside another definition instead of a cell: the rename has
    // to reach it there too.
    Names().Call("Add", {"Double", "=rate*2"});
    Put(At("B1"), "Formula", "=Rate*2+SUM(A1:A3)");
    Put(At("B2"), "Formula", "=Double");
    Put(second.Call("Range", {"B1"}), "Formula", "=Rate*2");

    Put(rate, "Name", "Cost");
    EXPECT_EQ(rate.Call("Name").Text(), "Cost") << "the object follows the new text";
    EXPECT_EQ(At("B1").Call("Formula").Text(), "=Cost*2+SUM(A1:A3)");
    // Unchanged by the rename: 0.5 * 2 + 6.
    EXPECT_EQ(At("B1").Call("Value").Number(), 7);
    EXPECT_EQ(Names().Call("Item", {"Double"}).Call("RefersTo").Text(), "=Cost*2") << "another name's definition";
    EXPECT_EQ(At("B2").Call("Value").Number(), 1);
    EXPECT_EQ(second.Call("Range", {"B1"}).Call("Formula").Text(), "=Rate*2") << "Sheet2's own Rate, not renamed";
    EXPECT_EQ(second.Call("Range", {"B1"}).Call("Value").Number(), 20);
    EXPECT_EQ(Refusal(Names(), "Item", {"Rate"}).hr, DISP_E_BADINDEX) << "the old text names nothing here";
    EXPECT_EQ(workbook.Call("Saved").Number(), 0);

    // A sheet's own, by its text alone or with its sheet: only that sheet's formulas follow.
    const Var own = second.Call("Names", {"Rate"});
    // The prefix names the sheet the name already belongs to, so this is a plain rename and not a
    // move.
    Put(own, "Name", "Sheet2!Fee");
    EXPECT_EQ(own.Call("Name").Text(), "Sheet2!Fee");
    EXPECT_EQ(second.Call("Range", {"B1"}).Call("Formula").Text(), "=Fee*2");
    EXPECT_EQ(second.Call("Range", {"B1"}).Call("Value").Number(), 20);
    // Without a prefix the name stays Sheet2's own instead of becoming the workbook's.
    Put(own, "Name", "FEE");
    EXPECT_EQ(second.Call("Range", {"B1"}).Call("Formula").Text(), "=FEE*2") << "another case is a rename too";
    EXPECT_EQ(At("B1").Call("Formula").Text(), "=Cost*2+SUM(A1:A3)");
}

// Texts Name.Name refuses, with Names.Add's words, leaving the name and its formulas as they were.
TEST_F(NameMembersTest, ARenameToAnInvalidOrTakenTextIsRefused)
{
    workbook.Call("Worksheets").Call("Add", {}, {{"After", sheet}}); // Sheet2
    sheet.Call("Activate");
    Names().Call("Add", {"Rate", 0.5});
    Names().Call("Add", {"Taken", 1});
    Names().Call("Add", {"Sheet2!Owned", 2});
    Names().Call("Add", {"Sheet1!Local", 3});
    // Uses one name of each scope, so a rename that went through by mistake would show in the text
    // or in the value, 0.5 + 3.
    Put(At("B1"), "Formula", "=Rate+Local");
    struct Row {
        const char* name;
        const char* renamed; // "Rate" or "Sheet1!Local"
        std::string text;
    };
    // The last six rows are well-formed texts refused because of the names and sheets present. A
    // name cannot change its scope by a rename, nor take a text that would make a formula find a
    // different name. The row "taken" also shows that the comparison ignores case.
    const std::vector<Row> rows = {
        {"empty", "Rate", ""},
        {"a cell", "Rate", "B2"},
        {"with a space", "Rate", "two words"},
        {"longer than 255 characters", "Rate", std::string(256, 'n')},
        {"taken in its scope", "Rate", "taken"},
        {"a sheet's own text: its formulas would find that one", "Rate", "Owned"},
        {"into a sheet's scope", "Rate", "Sheet1!Cost"},
        {"a sheet that is not there", "Rate", "Nowhere!Cost"},
        {"a sheet's own into another sheet", "Sheet1!Local", "Sheet2!Local"},
        {"a sheet's own to the workbook's text: its sheet's formulas would find this one", "Sheet1!Local", "Taken"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The name is looked up afresh by its old text in every row, which works because no
        // earlier row has renamed it.
        const auto refused = PutRefusal(Names().Call("Item", {row.renamed}), "Name", row.text);
        EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
        EXPECT_EQ(refused.description, "That name is not valid.");
    }
    // Still the four names defined above, sorted by their text without the sheet.
    EXPECT_EQ(Listed(Names()), (std::vector<std::string>{"Sheet1!Local", "Sheet2!Owned", "Rate", "Taken"}));
    EXPECT_EQ(At("B1").Call("Formula").Text(), "=Rate+Local");
    EXPECT_EQ(At("B1").Call("Value").Number(), 3.5);
}

} // namespace
} // namespace wbs::test
