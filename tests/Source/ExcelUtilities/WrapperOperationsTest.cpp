// Every wrapper operation against a recording fake: the one Invoke it makes (member, flags,
// arguments in slot order with their kinds, the named property-put argument), which form of
// the invoke core made it, and how it converts the answer. One row per operation.

#include "Source/ExcelUtilities/ExcelUtilities.h"
#include "tests/Support/RecordingDispatch.h"

#include "Platform/Rtl/Exception.h"
#include "Source/Diagnostics/Diagnostics.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using quillmark::ole::ComPtr;
using quillmark::test::AsciiOf;
using quillmark::test::InvokeAnswer;
using quillmark::test::RawVariant;
using quillmark::test::RecordingDispatch;
using namespace ExcelUtilities;

namespace {

// One argument as the server must receive it.
struct ExpectedArg {
    // Compared before the value, so a number that arrives as VT_R8 where VT_I4 is expected fails
    // even if both are 200.
    VARTYPE Type;
    // A double holds every 32-bit LONG exactly, so the cast back in ExpectArg loses nothing, not
    // even for -1 or 16711680.
    double Number = 0; // VT_I4, VT_I2, VT_R8, VT_BOOL (non-zero: true)
    std::string Text;  // VT_BSTR
};

// These helpers fill the field that goes with the kind and leave the other at its default. VT_I2
// has no helper; the RangeSetValue row spells it out as {VT_I2, 7, {}}.
ExpectedArg I4(LONG aValue) { return {VT_I4, static_cast<double>(aValue), {}}; }
ExpectedArg R8(double aValue) { return {VT_R8, aValue, {}}; }
ExpectedArg Bool(bool aValue) { return {VT_BOOL, aValue ? 1.0 : 0.0, {}}; }
ExpectedArg Text(std::string aValue) { return {VT_BSTR, 0, std::move(aValue)}; }

// Compares one sent argument with the row's expectation. A fatal assertion in here returns from
// this function only, so the caller's loop still checks the remaining slots.
void ExpectArg(const VARIANT& aSent, const ExpectedArg& anExpected)
{
    // Fatal because the switch below reads the union member of the expected kind; with another
    // kind in the VARIANT that member would hold unrelated bits.
    ASSERT_EQ(aSent.vt, anExpected.Type);
    switch (anExpected.Type) {
    case VT_I4: EXPECT_EQ(aSent.lVal, static_cast<LONG>(anExpected.Number)); break;
    case VT_I2: EXPECT_EQ(aSent.iVal, static_cast<SHORT>(anExpected.Number)); break;
    // Exact comparison works because the widths and heights sent, 12.5 and 60.0, have no rounding
    // error as float or as double.
    case VT_R8: EXPECT_EQ(aSent.dblVal, anExpected.Number); break;
    // Automation stores true as -1 while the row stores 1.0, so both sides are reduced to zero or
    // non-zero first.
    case VT_BOOL: EXPECT_EQ(aSent.boolVal != 0, anExpected.Number != 0); break;
    case VT_BSTR: EXPECT_EQ(AsciiOf(aSent.bstrVal), anExpected.Text); break;
    // A row with a new kind needs its own case above; until then it fails here instead of passing
    // unchecked.
    default: FAIL() << "no rule for kind " << anExpected.Type;
    }
}

// One wrapper of each class, all around the same fake.
struct Wrappers {
    // All seven wrappers get the same pointer, so whichever one a row calls, its invoke lands in
    // the same recorder.
    explicit Wrappers(IDispatch* aServer)
        : WorkBooks(nullptr, aServer), WorkBook(nullptr, aServer), Sheets(nullptr, aServer), Sheet(nullptr, aServer),
          Range(nullptr, aServer), Font(nullptr, aServer), Interior(nullptr, aServer)
    {}

    // Sums the children over all wrappers, so a row need not say which one it used. The failure
    // test expects 0 after the exception: a child created before the invoke failed would be
    // counted here.
    int OwnedCount() const
    {
        return WorkBooks.GetComponentCount() + WorkBook.GetComponentCount() + Sheets.GetComponentCount() +
               Sheet.GetComponentCount() + Range.GetComponentCount() + Font.GetComponentCount() +
               Interior.GetComponentCount();
    }

    TWorkBooks WorkBooks;
    TWorkBook WorkBook;
    TSheets Sheets;
    TSheet Sheet;
    TRange Range;
    TFont Font;
    TInterior Interior;
};

// A returned wrapper holds the object the server answered and belongs to the caller's wrapper.
void ExpectChild(const TDispComponent* aChild, const TComponent& anOwner, IDispatch* anObject)
{
    // Fatal, since the next two checks dereference the pointer.
    ASSERT_NE(aChild, nullptr);
    EXPECT_EQ(aChild->GetDispatch(), anObject);
    // The owner destroys its children, which is why the rows never delete the wrapper they
    // receive. A child without the right owner would outlive the Wrappers block and keep its
    // reference on the answered object.
    EXPECT_EQ(aChild->GetOwner(), &anOwner);
}

// How a row counts for the published members, not how it invokes. The two differ: WorkBookSheets
// is a Call here, yet its form GetObject expects the property-get flag. Only the PublishedMembers
// test reads this value; the invoke tests go by Core.
enum class Access { Get, Set, Call };

// The invoke-core operation a wrapper operation must use. Forms that send the same argument
// block differ in their log line, so the line tells which form was called.
enum class Core {
    GetValue,      // GetProperty(aDispID)
    GetObject,     // GetProperty(aDispID, aValue)
    GetByIndex,    // GetProperty(aDispID, anIndex, aValue)
    GetByTwo,      // GetProperty(aDispID, I1, I2, aValue)
    PutValue,      // PutProperty(aDispID, anArg)
    PutIndexed,    // PutProperty(aDispID, Indices, aValue) with no indices
    Procedure,     // CallProcedure(aDispID)
    ProcedureArgs, // CallProcedure(aDispID, Args)
    Function,      // CallFunctionDisp(aDispID)
    FunctionArgs,  // CallFunctionDisp(aDispID, Args)
};

// Derives the expected flag from the form, so a row cannot state a flag that contradicts it. The
// default branch serves the four Get forms; a new put or method form has to be added to the cases
// above it, or it would be expected as a property get.
WORD FlagsOf(Core aCore)
{
    switch (aCore) {
    case Core::PutValue:
    case Core::PutIndexed: return DISPATCH_PROPERTYPUT;
    case Core::Procedure:
    case Core::ProcedureArgs:
    case Core::Function:
    case Core::FunctionArgs: return DISPATCH_METHOD;
    default: return DISPATCH_PROPERTYGET;
    }
}

// How the log line of that form begins.
std::string LinePrefixOf(Core aCore, DISPID aDispId)
{
    // The closing quote belongs to the prefix: without it, an expected id of 1 would also match a
    // line for id 12.
    const std::string id = "DispID=\"" + std::to_string(aDispId) + "\"";
    switch (aCore) {
    // This form and the next send the same block with the same flag. The leading word "Function"
    // is what separates them, and it does so because the prefix is matched from the start of the
    // line.
    case Core::GetValue: return "Function GetProperty " + id;
    case Core::GetObject: return "GetProperty " + id;
    case Core::GetByIndex: return "GetPropertyIndex, " + id + ", Index = ";
    case Core::GetByTwo: return "GetPropertyIndex, " + id + ", (I1, I2) = (";
    case Core::PutValue: return "PutProperty-Variant " + id;
    case Core::Procedure: return "CallProcedure " + id;
    case Core::Function: return "CallFunctionDisp " + id;
    // PutIndexed, ProcedureArgs and FunctionArgs share this line. The put flag sets the first
    // apart from the other two; between those, the row's Call tells more, as Open returns a
    // wrapper to check and SaveAs returns nothing.
    default: return "InvokeHelper " + id;
    }
}

// One row drives two tests. The success test uses the answer, the call and all expectations; the
// failure test uses only the call and replaces the answer with an error.
struct OperationCase {
    // Also becomes the last part of the test name, so it must be unique and consist of letters,
    // digits or underscores, as GoogleTest demands.
    const char* Id;
    // An empty name keeps a row out of the PublishedMembers check. The integer overload of
    // SetColumnWidth does this, since the single-precision row already stands for the ColumnWidth
    // setter.
    const char* Member; // the published property or method served; "" for the others
    Access Kind;
    // When true, Answer is ignored: the fixture's second object is answered instead, because the
    // table is built before any fixture object exists. Such rows carry Ok() just to fill the
    // field.
    bool ReturnsObject; // the fake answers with another object, which the new wrapper must hold
    InvokeAnswer Answer;
    // Makes the call and checks its result; aServer is the object the fake answers with.
    std::function<void(Wrappers&, IDispatch* aServer)> Call;
    DISPID DispId;
    Core Form;
    // Invoke takes its arguments in reverse. Replace("old", "new", XLWHOLE, XLBYROWS, true) is
    // therefore listed as true, XLBYROWS, XLWHOLE, "new", "old", with the first source argument in
    // the last slot.
    std::vector<ExpectedArg> Args; // slot order: the last source argument first
};

// The table is built on the first call and the same vector is returned from then on. The test
// registration and the PublishedMembers test thus read the same rows, and neither depends on the
// order in which globals are initialised.
const std::vector<OperationCase>& Operations()
{
    static const std::vector<OperationCase> cases = {
        {"WorkBooksAdd",
         "",
         Access::Call,
         true,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch* s) { ExpectChild(w.WorkBooks.Add(), w.WorkBooks, s); },
         DISPID_ADD,
         Core::Function,
         {}},
        {"WorkBooksOpen",
         "",
         Access::Call,
         true,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch* s) { ExpectChild(w.WorkBooks.Open("c:\\Donnees\\test.xls"), w.WorkBooks, s); },
         DISPID_ADD,
         Core::FunctionArgs,
         {Text("c:\\Donnees\\test.xls")}},
        {"WorkBookSave",
         "",
         Access::Call,
         false,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch*) { w.WorkBook.Save(); },
         DISPID_SAVE,
         Core::Procedure,
         {}},
        {"WorkBookSaveAs",
         "",
         Access::Call,
         false,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch*) { w.WorkBook.SaveAs("c:\\Donnees\\copy.xls"); },
         DISPID_SAVEAS,
         Core::ProcedureArgs,
         {Text("c:\\Donnees\\copy.xls")}},
        {"WorkBookSheets",
         "",
         Access::Call,
         true,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch* s) { ExpectChild(w.WorkBook.Sheets(), w.WorkBook, s); },
         DISPID_SHEETS,
         Core::GetObject,
         {}},
        {"SheetsSheetByName",
         "",
         Access::Call,
         true,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch* s) {
             // Held in a variable, not passed as a temporary, so that it can be inspected after
             // the call.
             OleVariant name = OleVariant::FromString("Sheet1");
             ExpectChild(w.Sheets.Sheet(name), w.Sheets, s);
             // Catches an implementation that converts or moves the index in place. The text is
             // read only through the BSTR member, so the kind is checked first.
             EXPECT_EQ(name.Type(), VT_BSTR) << "the caller's index is left as it was";
             EXPECT_EQ(AsciiOf(name.Raw().bstrVal), "Sheet1");
         },
         DISPID_ITEM,
         Core::GetByIndex,
         {Text("Sheet1")}},
        {"SheetsSheetByNumber",
         "",
         Access::Call,
         true,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch* s) { ExpectChild(w.Sheets.Sheet(OleVariant::FromInt32(1)), w.Sheets, s); },
         DISPID_ITEM,
         Core::GetByIndex,
         {I4(1)}},
        {"SheetCells",
         "Cells",
         Access::Call,
         true,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch* s) { ExpectChild(w.Sheet.Cells(1, 2), w.Sheet, s); },
         DISPID_CELLS,
         Core::GetByTwo,
         {I4(2), I4(1)}}, // B1: column in slot 0, row in slot 1
        {"SheetRows",
         "Rows",
         Access::Call,
         true,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch* s) { ExpectChild(w.Sheet.Rows(), w.Sheet, s); },
         DISPID_ROWS,
         Core::GetObject,
         {}},
        {"RangeGetColumn",
         "Column",
         Access::Get,
         false,
         InvokeAnswer::Returning(RawVariant::R8(2.0)),
         [](Wrappers& w, IDispatch*) { EXPECT_EQ(w.Range.GetColumn(), 2); },
         DISPID_COLUMN,
         Core::GetValue,
         {}},
        {"RangeGetColumnWidth",
         "ColumnWidth",
         Access::Get,
         false,
         InvokeAnswer::Returning(RawVariant::R8(200.0)),
         [](Wrappers& w, IDispatch*) { EXPECT_EQ(w.Range.GetColumnWidth(), 200.0f); },
         DISPID_COLUMNWIDTH,
         Core::GetValue,
         {}},
        {"RangeSetColumnWidthSingle",
         "ColumnWidth",
         Access::Set,
         false,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch*) { w.Range.SetColumnWidth(12.5f); },
         DISPID_COLUMNWIDTH,
         Core::PutValue,
         {R8(12.5)}},
        {"RangeSetColumnWidthInteger",
         "",
         Access::Set,
         false,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch*) { w.Range.SetColumnWidth(LONG{200}); },
         DISPID_COLUMNWIDTH,
         Core::PutValue,
         {I4(200)}},
        {"RangeGetCount",
         "Count",
         Access::Get,
         false,
         InvokeAnswer::Returning(RawVariant::I4(6)),
         [](Wrappers& w, IDispatch*) { EXPECT_EQ(w.Range.GetCount(), 6); },
         DISPID_COUNT,
         Core::GetValue,
         {}},
        {"RangeGetFont",
         "Font",
         Access::Get,
         true,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch* s) { ExpectChild(w.Range.GetFont(), w.Range, s); },
         DISPID_FONT,
         Core::GetObject,
         {}},
        {"RangeGetFormula",
         "Formula",
         Access::Get,
         false,
         InvokeAnswer::Returning(RawVariant::Text("=A1+10")),
         [](Wrappers& w, IDispatch*) { EXPECT_EQ(w.Range.GetFormula(), "=A1+10"); },
         DISPID_FORMULA,
         Core::GetValue,
         {}},
        {"RangeSetFormula",
         "Formula",
         Access::Set,
         false,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch*) { w.Range.SetFormula("=A1+10"); },
         DISPID_FORMULA,
         Core::PutIndexed,
         {Text("=A1+10")}},
        {"RangeGetHeight",
         "Height",
         Access::Get,
         false,
         InvokeAnswer::Returning(RawVariant::R8(15.0)),
         [](Wrappers& w, IDispatch*) { EXPECT_EQ(w.Range.GetHeight(), 15); },
         DISPID_HEIGHT,
         Core::GetValue,
         {}},
        {"RangeGetInterior",
         "Interior",
         Access::Get,
         true,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch* s) { ExpectChild(w.Range.GetInterior(), w.Range, s); },
         DISPID_INTERIOR,
         Core::GetObject,
         {}},
        {"RangeGetRow",
         "Row",
         Access::Get,
         false,
         InvokeAnswer::Returning(RawVariant::I4(4)),
         [](Wrappers& w, IDispatch*) { EXPECT_EQ(w.Range.GetRow(), 4); },
         DISPID_ROW,
         Core::GetValue,
         {}},
        {"RangeGetRowHeight",
         "RowHeight",
         Access::Get,
         false,
         InvokeAnswer::Returning(RawVariant::R8(60.0)),
         [](Wrappers& w, IDispatch*) { EXPECT_EQ(w.Range.GetRowHeight(), 60.0f); },
         DISPID_ROWHEIGHT,
         Core::GetValue,
         {}},
        {"RangeSetRowHeight",
         "RowHeight",
         Access::Set,
         false,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch*) { w.Range.SetRowHeight(60.0f); },
         DISPID_ROWHEIGHT,
         Core::PutValue,
         {R8(60.0)}},
        {"RangeGetText",
         "Text",
         Access::Get,
         false,
         InvokeAnswer::Returning(RawVariant::Text("10")),
         [](Wrappers& w, IDispatch*) { EXPECT_EQ(w.Range.GetText(), "10"); },
         DISPID_TEXT,
         Core::GetValue,
         {}},
        {"RangeGetValueOfErrorCell",
         "Value",
         Access::Get,
         false,
         InvokeAnswer::Returning(RawVariant::Error(2007)),
         [](Wrappers& w, IDispatch*) {
             // Neither a number nor a text conversion may happen on the way: the caller needs the
             // kind VT_ERROR to tell a failed cell from one that holds the number 2007.
             const OleVariant value = w.Range.GetValue();
             // Fatal before scode is read. It leaves only this lambda; the test body still goes on
             // to check the recorded call.
             ASSERT_EQ(value.Type(), VT_ERROR) << "Value is handed over unconverted";
             EXPECT_EQ(value.Raw().scode, 2007);
         },
         ExcelUtilities::DISPID_VALUE,
         Core::GetValue,
         {}},
        {"RangeGetValueOfEmptyCell",
         "",
         Access::Get,
         false,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch*) { EXPECT_EQ(w.Range.GetValue().Type(), VT_EMPTY); },
         ExcelUtilities::DISPID_VALUE,
         Core::GetValue,
         {}},
        {"RangeSetValue",
         "Value",
         Access::Set,
         false,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch*) {
             // Filled by hand to control the exact kind. If SetValue widened it to VT_I4, the
             // value would still be 7, but the kind check in ExpectArg would fail.
             VARIANT raw;
             VariantInit(&raw);
             raw.vt = VT_I2; // a kind no conversion produces: it must arrive as it is
             raw.iVal = 7;
             w.Range.SetValue(OleVariant::Attach(raw));
         },
         ExcelUtilities::DISPID_VALUE,
         Core::PutIndexed,
         {{VT_I2, 7, {}}}},
        {"RangeGetWidth",
         "Width",
         Access::Get,
         false,
         InvokeAnswer::Returning(RawVariant::R8(48.0)),
         [](Wrappers& w, IDispatch*) { EXPECT_EQ(w.Range.GetWidth(), 48); },
         DISPID_WIDTH,
         Core::GetValue,
         {}},
        {"RangeGetColumns",
         "",
         Access::Call,
         true,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch* s) { ExpectChild(w.Range.GetColumns(2), w.Range, s); },
         DISPID_COLUMNS,
         Core::GetByIndex,
         {I4(2)}},
        {"RangeGetRows",
         "",
         Access::Call,
         true,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch* s) { ExpectChild(w.Range.GetRows(3), w.Range, s); },
         DISPID_ROWS,
         Core::GetByIndex,
         {I4(3)}},
        {"RangeEnd",
         "",
         Access::Call,
         true,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch* s) { ExpectChild(w.Range.End_(static_cast<ULONG>(XLDOWN)), w.Range, s); },
         DISPID_END,
         Core::GetByIndex,
         {I4(XLDOWN)}},
        {"RangeCopy",
         "",
         Access::Call,
         false,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch*) { w.Range.Copy(); },
         DISPID_COPY,
         Core::Procedure,
         {}},
        {"RangeReplace",
         "",
         Access::Call,
         false,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch*) { w.Range.Replace("old", "new", XLWHOLE, XLBYROWS, true); },
         DISPID_REPLACE,
         Core::ProcedureArgs,
         {Bool(true), I4(XLBYROWS), I4(XLWHOLE), Text("new"), Text("old")}},
        {"RangeSelect",
         "",
         Access::Call,
         false,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch*) { w.Range.Select(); },
         DISPID_SELECT,
         Core::Procedure,
         {}},
        {"FontGetColor",
         "Color",
         Access::Get,
         false,
         InvokeAnswer::Returning(RawVariant::I4(16711680)),
         [](Wrappers& w, IDispatch*) { EXPECT_EQ(w.Font.GetColor(), 16711680u); },
         DISPID_COLOR,
         Core::GetValue,
         {}},
        {"FontSetColor",
         "Color",
         Access::Set,
         false,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch*) { w.Font.SetColor(16711680u); },
         DISPID_COLOR,
         Core::PutIndexed,
         {I4(16711680)}},
        {"FontGetBold",
         "Bold",
         Access::Get,
         false,
         InvokeAnswer::Returning(RawVariant::Bool(true)),
         [](Wrappers& w, IDispatch*) { EXPECT_TRUE(w.Font.GetBold()); },
         DISPID_BOLD,
         Core::GetValue,
         {}},
        {"FontSetBold",
         "Bold",
         Access::Set,
         false,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch*) { w.Font.SetBold(true); },
         DISPID_BOLD,
         Core::PutIndexed,
         {Bool(true)}},
        {"FontGetSize",
         "Size",
         Access::Get,
         false,
         InvokeAnswer::Returning(RawVariant::R8(20.0)),
         [](Wrappers& w, IDispatch*) { EXPECT_EQ(w.Font.GetSize(), 20); },
         DISPID_SIZE,
         Core::GetValue,
         {}},
        {"FontSetSize",
         "Size",
         Access::Set,
         false,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch*) { w.Font.SetSize(20); },
         DISPID_SIZE,
         Core::PutIndexed,
         {I4(20)}},
        // Colours above 0x7FFFFFFF travel as negative VT_I4 values with the same bits.
        {"InteriorGetColor",
         "",
         Access::Get,
         false,
         InvokeAnswer::Returning(RawVariant::I4(INT_MIN)),
         [](Wrappers& w, IDispatch*) { EXPECT_EQ(w.Interior.GetColor(), 0x80000000u); },
         DISPID_COLOR,
         Core::GetValue,
         {}},
        {"InteriorSetColor",
         "",
         Access::Set,
         false,
         InvokeAnswer::Ok(),
         [](Wrappers& w, IDispatch*) { w.Interior.SetColor(0xFFFFFFFFu); },
         DISPID_COLOR,
         Core::PutIndexed,
         {I4(-1)}},
    };
    return cases;
}

// Test names and failure reports show the row's name instead of its bytes.
void PrintTo(const OperationCase& aCase, std::ostream* aStream) { *aStream << aCase.Id; }

// GoogleTest builds a new fixture for each row of each test, so the recorded calls, the log lines
// and the reference counts start afresh and no row sees what another one left.
class WrapperOperation : public ::testing::TestWithParam<OperationCase> {
protected:
    // Plays the object behind the wrappers and records what they send.
    ComPtr<RecordingDispatch> FServer = RecordingDispatch::Create();
    // A second object, distinct from FServer, so that ExpectChild can tell a wrapper around the
    // answer from one around the object that was called.
    ComPtr<RecordingDispatch> FAnswered = RecordingDispatch::Create();
    std::vector<std::string> FLines;
    // Declared last on purpose: members are initialised in order and destroyed in reverse, so
    // FLines exists before the callback can write to it and is still there when the token is
    // destroyed. Moving it above FLines would break both.
    DiagnosticsObserverToken FObserver =
        AddDiagnosticsObserver([this](const std::string& aLine) { FLines.push_back(aLine); });
};

} // namespace

// Runs the call against a fake that succeeds, then compares what was recorded with the row. The
// checks on the result itself are in the row's Call.
TEST_P(WrapperOperation, MakesExactlyOneInvokeWithItsDispIdFlagsAndArguments)
{
    const OperationCase& row = GetParam();
    // Set as the default answer, so a wrapper that invokes twice gets a normal reply both times
    // and is caught by the count of calls below, not by an error in between.
    FServer->SetDefaultAnswer(row.ReturnsObject ? InvokeAnswer::ReturningObject(FAnswered.Get()) : row.Answer);
    // Read after the answer is installed, so a reference the fake keeps for its answer is already
    // part of the baseline.
    const ULONG answeredReferences = FAnswered->RefCount();
    {
        // The block ends the life of the wrappers and of the children they own before the
        // reference count is compared.
        Wrappers wrappers(FServer.Get());
        row.Call(wrappers, FAnswered.Get());
    }
    // A higher count means that a reference was leaked, a lower one that the answered object was
    // released once too often.
    EXPECT_EQ(FAnswered->RefCount(), answeredReferences) << "the wrapper's reference went with it";
    // Fatal, because LastCall needs a recorded call. The count of one also rules out an extra
    // lookup or a retry.
    ASSERT_EQ(FServer->Calls().size(), 1u);
    const auto& call = FServer->LastCall();
    EXPECT_EQ(call.DispId, row.DispId);
    EXPECT_EQ(call.Flags, FlagsOf(row.Form));
    // Fatal as well, since FLines[0] is read next. It ties one log line to the one invoke.
    ASSERT_EQ(FLines.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // test. The rest of the line, such as the index after "Index = ", is left open.
    EXPECT_EQ(FLines[0].rfind(LinePrefixOf(row.Form, row.DispId), 0), 0u) << FLines[0];
    // The sizes must agree before the loop, which uses one slot number for both lists.
    ASSERT_EQ(call.Args.size(), row.Args.size());
    const bool isPut = FlagsOf(row.Form) == DISPATCH_PROPERTYPUT;
    for (std::size_t slot = 0; slot < row.Args.size(); ++slot) {
        // Adds the slot to failures reported inside ExpectArg, whose own messages do not know
        // which argument they concern.
        SCOPED_TRACE("slot " + std::to_string(slot));
        ExpectArg(call.Args[slot].Raw(), row.Args[slot]);
    }
    // Automation requires the new value of a property put to be named DISPID_PROPERTYPUT; many
    // servers refuse the call without it. Gets and method calls here pass their arguments by
    // position, so they must name none.
    if (isPut)
        EXPECT_EQ(call.NamedArgs, std::vector<DISPID>{DISPID_PROPERTYPUT});
    else
        EXPECT_EQ(call.NamedArgCount, 0u);
}

// Runs the same rows against a server that refuses every call. The error has to reach the caller,
// no child may remain with its owner, and the references taken by the wrappers must be given back.
TEST_P(WrapperOperation, FailedInvokePropagatesAndCreatesNoWrapper)
{
    const OperationCase& row = GetParam();
    FServer->SetDefaultAnswer(InvokeAnswer::Failing(DISP_E_MEMBERNOTFOUND));
    // Taken before the wrappers exist, so it can be compared once all seven are gone.
    const ULONG referencesBefore = FServer->RefCount();
    {
        Wrappers wrappers(FServer.Get());
        try {
            // The exception leaves the row while the arguments of its check are being evaluated,
            // so the expectations written for a successful answer are never compared.
            row.Call(wrappers, FAnswered.Get());
            // Not fatal: the counts below are still checked when the error was swallowed.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& anError) {
            // The message shows DISP_E_MEMBERNOTFOUND, 0x80020003, in hexadecimal without the 0x
            // prefix.
            EXPECT_EQ(anError.Message(), "HResult = 80020003");
        }
        // Must be asked inside the block, while the owners are alive; afterwards their destructors
        // would have removed a stray child and hidden it.
        EXPECT_EQ(wrappers.OwnedCount(), 0);
    }
    EXPECT_EQ(FServer->RefCount(), referencesBefore);
}

INSTANTIATE_TEST_SUITE_P(AllOperations, WrapperOperation, ::testing::ValuesIn(Operations()),
                         [](const ::testing::TestParamInfo<OperationCase>& aCase) { return aCase.param.Id; });

// Every published member has its operations in the table above: a getter, and a setter
// exactly when the table calls the property writable.
TEST(PublishedMembers, EachHasItsOperationsAndWritabilityMatches)
{
    // Compares the text of the names, not their addresses, because the right-hand side is a
    // string_view. The kind has to match as well: ColumnWidth needs one row as Get and another as
    // Set.
    const auto hasRow = [](std::string_view aMember, Access aKind) {
        for (const OperationCase& row : Operations()) {
            if (row.Member == aMember && row.Kind == aKind)
                return true;
        }
        return false;
    };
    // A generic lambda, so the same check takes the tables of TRange and TFont even if their types
    // differ.
    const auto checkProperties = [&](auto aTable) {
        for (const TPublishedProperty& property : aTable) {
            EXPECT_TRUE(hasRow(property.Name, Access::Get)) << property.Name;
            // Works in both directions: a writable property without a Set row fails, and so does a
            // Set row for a property declared read-only, such as one that named Count.
            EXPECT_EQ(hasRow(property.Name, Access::Set), property.Writable) << property.Name;
        }
    };
    checkProperties(TRange::PublishedProperties);
    checkProperties(TFont::PublishedProperties);
    for (const TPublishedMethod& method : TSheet::PublishedMethods)
        EXPECT_TRUE(hasRow(method.Name, Access::Call)) << method.Name;

    // The names are in alphabetical order. The vectors are compared element by element, so a
    // property that is added, dropped or moved in TRange fails here until this list follows.
    const std::vector<std::string_view> rangeOrder = {"Column",    "ColumnWidth", "Count",    "Font",
                                                      "Formula",   "Height",      "Interior", "Row",
                                                      "RowHeight", "Text",        "Value",    "Width"};
    std::vector<std::string_view> declared;
    for (const TPublishedProperty& property : TRange::PublishedProperties)
        declared.push_back(property.Name);
    EXPECT_EQ(declared, rangeOrder);
}

// Covers answers that arrive without an error but cannot become the type the getter returns. The
// getter must raise then, not fall back to a default.
TEST(WrapperConversions, ValuesThatDoNotConvertRaiseTheConversionError)
{
    ComPtr<RecordingDispatch> server = RecordingDispatch::Create();
    TFont font(nullptr, server.Get());
    TRange range(nullptr, server.Get());

    VARIANT null;
    VariantInit(&null);
    // Null must not turn into false, or a range with mixed cells would look the same as one
    // without bold text.
    null.vt = VT_NULL; // Bold of a range whose cells differ
    // Queued right before the getter that is to receive it; the second answer follows only after
    // the first getter has run.
    server->QueueAnswer(InvokeAnswer::Returning(null));
    EXPECT_THROW(font.GetBold(), EVariantTypeCastError);

    server->QueueAnswer(InvokeAnswer::Returning(RawVariant::Text("wide")));
    // Any class derived from EVariantError passes here, so this pins the family of the error for
    // text that is no number, while the Null case above names the exact conversion error.
    EXPECT_THROW(range.GetColumnWidth(), EVariantError);
}
