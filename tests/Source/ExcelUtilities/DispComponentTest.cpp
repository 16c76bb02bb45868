/*
 * Drives TDispComponent, a wrapper that turns property and method operations into
 * IDispatch::Invoke calls, against a server that records what it receives. A test queues an answer
 * on the server, runs an operation, and then compares the recorded call, the logged line, the
 * raised exception or the reference counts. The component keeps the last HRESULT and one exception
 * record between calls, and several tests depend on what an earlier call left there. Operations
 * differ in whether they pass that record to the server, which decides whose error code a failure
 * reports.
 */
#include "Source/ExcelUtilities/DispComponent.h"

#include "Platform/Rtl/Exception.h"
#include "Source/Diagnostics/Diagnostics.h"
#include "Source/ExcelUtilities/VarToStr.h"
#include "Source/ExcelUtilities/VariantKinds.h"
#include "tests/Support/RawVariant.h"
#include "tests/Support/RecordingDispatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace quillmark::test;
using quillmark::ole::ComPtr;

using quillmark::test::BstrText;
using quillmark::test::RawVariant;

namespace {

// "ClassName: message" of what aCall raises, or "(no exception)".
std::string RaisedBy(const std::function<void()>& aCall)
{
    // Catching by reference to the base class keeps the derived object, so ClassName gives the
    // raised type, such as EVariantTypeCastError. Anything not derived from Exception passes
    // through and fails the test.
    try {
        aCall();
    } catch (const Exception& anError) {
        return std::string(anError.ClassName()) + ": " + anError.Message();
    }
    return "(no exception)";
}

// "Kind:text" of one recorded argument.
std::string SlotText(const RecordedVariant& anArg)
{
    // The raw value is copied into a variant of its own, so forming the text leaves the recorded
    // argument as it was.
    return VarTypeName(anArg.Type()) + ":" + VarToLogStr(OleVariant::CopyOf(anArg.Raw()));
}

// Keeps the order of the argument array as the server got it. IDispatch wants arguments last to
// first, so the expected lists in the tables read backwards compared with the call.
std::vector<std::string> SlotTexts(const InvokeRecord& aCall)
{
    std::vector<std::string> texts;
    for (const RecordedVariant& arg : aCall.Args)
        texts.push_back(SlotText(arg));
    return texts;
}

// Builds the index list in calling order; the reversal is left to the component, as that is what
// the tests check.
std::vector<OleVariant> Values(const std::vector<LONG>& aNumbers)
{
    std::vector<OleVariant> values;
    for (const LONG number : aNumbers)
        values.push_back(OleVariant::FromInt32(number));
    return values;
}

using Operation = std::function<void(TDispComponent&)>;

// One component on a recording server, with the log active and empty.
class DispComponentTest : public ::testing::Test {
protected:
    void SetUp() override { InitializeDiagnostics(true); }
    void TearDown() override { InitializeDiagnostics(false); }

    // The count check does not stop the test, so with several calls the last one is still
    // returned. Tests that make preparatory calls must run ClearCalls first. The result refers to
    // the server's own record and is to be read before the records are cleared again.
    const InvokeRecord& OnlyCall() const
    {
        EXPECT_EQ(FServer->Calls().size(), 1u);
        return FServer->LastCall();
    }

    // Declared before the component, so the server reference outlives it: members are destroyed in
    // reverse order. The component takes a reference of its own from the raw pointer, which makes
    // the count 2 in a fresh fixture.
    ComPtr<RecordingDispatch> FServer = RecordingDispatch::Create();
    std::unique_ptr<TDispComponent> FComponent = std::make_unique<TDispComponent>(nullptr, FServer.Get());
};

// The third parameter of InvokeHelper is the same in all cases, so the named DISPID alone decides
// the layout. With DISPID_PROPERTYPUT the value 99 is put in front: indices 1, 2 arrive as 99, 2,
// 1. With any other DISPID the value is not sent, and indices 1, 2 arrive as 2, 1.
TEST_F(DispComponentTest, InvokeHelperSendsIndicesReversedAndBindsTheNamedArgumentToSlotZero)
{
    struct Case {
        const char* Name;
        std::vector<LONG> Indices;
        // Zero sends no named argument. Another number is bound to slot 0, which holds the put
        // value for DISPID_PROPERTYPUT and otherwise the last index.
        LONG Named;
        std::vector<std::string> Slots;
        std::vector<DISPID> NamedArgs;
    };
    const std::vector<Case> cases{
        {"nothing", {}, 0, {}, {}},
        {"only the put value", {}, DISPID_PROPERTYPUT, {"Integer:99"}, {DISPID_PROPERTYPUT}},
        {"three positional", {1, 2, 3}, 0, {"Integer:3", "Integer:2", "Integer:1"}, {}},
        {"two indices and the put value",
         {1, 2},
         DISPID_PROPERTYPUT,
         {"Integer:99", "Integer:2", "Integer:1"},
         {DISPID_PROPERTYPUT}},
        {"named DISPID 5 binds the last index", {1, 2}, 5, {"Integer:2", "Integer:1"}, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // OnlyCall expects a single record, so those of the previous case have to go first.
        FServer->ClearCalls();
        FServer->QueueAnswer([] {
            InvokeAnswer answer = InvokeAnswer::Returning(RawVariant::I4(5).Raw());
            // An arbitrary nonzero index, which has to come back through the argErr parameter
            // although the call succeeds.
            answer.ArgErr = 2;
            return answer;
        }());
        ULONG argErr = 0;
        // A leftover text shows two things: the server must find the result empty on entry, and
        // the caller must end up with the answer 5 and not the old string.
        OleVariant result = OleVariant::FromString("stale");
        FComponent->InvokeHelper(6, c.Named, DISPATCH_PROPERTYPUT, Values(c.Indices), OleVariant::FromInt32(99), argErr,
                                 result);
        const InvokeRecord& call = OnlyCall();
        EXPECT_EQ(call.DispId, 6);
        EXPECT_EQ(call.Flags, DISPATCH_PROPERTYPUT);
        EXPECT_EQ(call.ArgCount, c.Slots.size());
        // With no arguments the array pointer itself must be null, not just the count zero; the
        // same is asked of the named arguments below.
        EXPECT_EQ(call.ArgsNull, c.Slots.empty());
        EXPECT_EQ(SlotTexts(call), c.Slots);
        EXPECT_EQ(call.NamedArgCount, c.NamedArgs.size());
        EXPECT_EQ(call.NamedArgsNull, c.NamedArgs.empty());
        EXPECT_EQ(call.NamedArgs, c.NamedArgs);
        EXPECT_FALSE(call.ResultNull);
        EXPECT_EQ(call.ResultTypeOnEntry, VT_EMPTY) << "VarResult is emptied on entry";
        EXPECT_FALSE(call.ExcepInfoNull);
        EXPECT_FALSE(call.ArgErrNull);
        EXPECT_EQ(argErr, 2u);
        EXPECT_EQ(SlotText(RecordedVariant(result.Raw())), "Integer:5");
    }
}

// Fixes the exact shape of the Invoke call for the public operations. The single-value and the
// list form of an operation are not interchangeable: they can differ in the result pointer and in
// whether the exception record is passed.
TEST_F(DispComponentTest, EveryOperationSendsItsFlagsArgumentsAndOutPointers)
{
    struct Case {
        const char* Name;
        Operation Call;
        WORD Flags;
        std::vector<std::string> Slots;
        std::vector<DISPID> NamedArgs;
        // True where the operation asks the server for no result at all, as the single-value
        // PutProperty and the CallProcedure without a list do.
        bool ResultNull;
        // Covers two pointers at once, the exception record and the argument error index: an
        // operation passes both or neither.
        bool PassesExceptInfo;
    };
    ComPtr<IDispatch> object;
    const std::vector<DISPID> put{DISPID_PROPERTYPUT};
    // An empty list still selects the list form. CallProcedure(302) sends neither result nor
    // record, while CallProcedure(1925, {}) sends both, though both have zero arguments. In the
    // same way CallFunctionDisp passes the record only in its list form. The index built from an
    // 8-bit integer is expected to arrive as an Integer slot.
    const std::vector<Case> cases{
        {"PutProperty value",
         [](TDispComponent& c) { c.PutProperty(242, OleVariant::FromInt32(20)); },
         DISPATCH_PROPERTYPUT,
         {"Integer:20"},
         put,
         true,
         true},
        {"PutProperty empty value",
         [](TDispComponent& c) { c.PutProperty(242, OleVariant()); },
         DISPATCH_PROPERTYPUT,
         {"Empty:"},
         put,
         true,
         true},
        {"PutProperty list",
         [](TDispComponent& c) {
             // The value takes slot 0 and the indices follow from last to first, giving =A1, 2, 1.
             c.PutProperty(261, Values({1, 2}), OleVariant::FromString("=A1"));
         },
         DISPATCH_PROPERTYPUT,
         {"OleStr:=A1", "Integer:2", "Integer:1"},
         put,
         false,
         true},
        {"PutProperty empty list",
         [](TDispComponent& c) { c.PutProperty(261, {}, OleVariant::FromBool(true)); },
         DISPATCH_PROPERTYPUT,
         {"Boolean:True"},
         put,
         false,
         true},
        {"CallProcedure", [](TDispComponent& c) { c.CallProcedure(302); }, DISPATCH_METHOD, {}, {}, true, false},
        {"CallProcedure list",
         [](TDispComponent& c) {
             // Without a put value there is only the reversal: a, b is sent as b, a.
             c.CallProcedure(1925, {OleVariant::FromString("a"), OleVariant::FromString("b")});
         },
         DISPATCH_METHOD,
         {"OleStr:b", "OleStr:a"},
         {},
         false,
         true},
        {"CallProcedure empty list",
         [](TDispComponent& c) { c.CallProcedure(1925, {}); },
         DISPATCH_METHOD,
         {},
         {},
         false,
         true},
        {"GetProperty value",
         [](TDispComponent& c) { (void)c.GetProperty(6); },
         DISPATCH_PROPERTYGET,
         {},
         {},
         false,
         true},
        {"GetProperty object",
         [&](TDispComponent& c) { c.GetProperty(572, object); },
         DISPATCH_PROPERTYGET,
         {},
         {},
         false,
         true},
        {"GetProperty by name",
         [&](TDispComponent& c) { c.GetProperty(170, OleVariant::FromString("Sheet1"), object); },
         DISPATCH_PROPERTYGET,
         {"OleStr:Sheet1"},
         {},
         false,
         false},
        {"GetProperty by number",
         [&](TDispComponent& c) { c.GetProperty(170, Variant::FromInt8(2), object); },
         DISPATCH_PROPERTYGET,
         {"Integer:2"},
         {},
         false,
         false},
        {"GetProperty cell (1, 2)",
         [&](TDispComponent& c) { c.GetProperty(238, 1, 2, object); },
         DISPATCH_PROPERTYGET,
         {"Integer:2", "Integer:1"},
         {},
         false,
         true},
        {"CallFunctionDisp",
         [](TDispComponent& c) { (void)c.CallFunctionDisp(181); },
         DISPATCH_METHOD,
         {},
         {},
         false,
         false},
        {"CallFunctionDisp list",
         [](TDispComponent& c) { (void)c.CallFunctionDisp(682, {OleVariant::FromString("c:\\f.xls")}); },
         DISPATCH_METHOD,
         {"OleStr:c:\\f.xls"},
         {},
         false,
         true},
        {"CallFunctionDisp empty list",
         [](TDispComponent& c) { (void)c.CallFunctionDisp(682, {}); },
         DISPATCH_METHOD,
         {},
         {},
         false,
         true},
    };
    // Nonzero, so that a record that was reset can be told from one that was left alone.
    const SCODE leftOver = static_cast<SCODE>(0x800A03EC);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // An earlier failure leaves texts and an SCode in the record.
        FServer->QueueAnswer(InvokeAnswer::RaisingException(leftOver, "left over"));
        (void)RaisedBy([&] { FComponent->PutProperty(1, OleVariant()); });
        // Drops the record of the preparatory PutProperty, so that OnlyCall sees just the
        // operation under test.
        FServer->ClearCalls();
        c.Call(*FComponent);
        const InvokeRecord& call = OnlyCall();
        // The two branches are opposites. An operation that passes the record must clear it first,
        // or old texts would be lost or mistaken for new ones. One that does not pass it must
        // leave the earlier SCode in place, which a later test relies on.
        if (c.PassesExceptInfo) {
            EXPECT_TRUE(call.ExcepInfoZeroOnEntry) << "the record is reset, its texts released, before the call";
        } else {
            EXPECT_EQ(FComponent->GetExceptInfo().scode, leftOver) << "the record is left as it was";
        }
        EXPECT_EQ(call.Flags, c.Flags);
        // IDispatch reserves this parameter and requires the null IID.
        EXPECT_TRUE(call.Iid == GUID_NULL);
        EXPECT_EQ(call.Locale, 2048u);
        EXPECT_EQ(call.ArgCount, c.Slots.size());
        EXPECT_EQ(call.ArgsNull, c.Slots.empty());
        EXPECT_EQ(SlotTexts(call), c.Slots);
        EXPECT_EQ(call.NamedArgs, c.NamedArgs);
        EXPECT_EQ(call.NamedArgCount, c.NamedArgs.size());
        EXPECT_EQ(call.NamedArgsNull, c.NamedArgs.empty());
        EXPECT_EQ(call.ResultNull, c.ResultNull);
        if (!call.ResultNull) {
            // A server may overwrite the result without freeing what was in it, so a value already
            // there could leak.
            EXPECT_EQ(call.ResultTypeOnEntry, VT_EMPTY);
        }
        EXPECT_EQ(call.ExcepInfoNull, !c.PassesExceptInfo);
        EXPECT_EQ(call.ArgErrNull, !c.PassesExceptInfo);
    }
}

// Pins the log text to the letter, including its uneven spacing, for success and failure alike.
// The line must already be in the log when the exception leaves the operation.
TEST_F(DispComponentTest, EveryOperationLogsOneLineBeforeItRaises)
{
    struct Case {
        Operation Call;
        HRESULT Answer;
        std::string Line;
    };
    ComPtr<IDispatch> object;
    auto child = RecordingDispatch::Create();
    // The HRESULT is written in three ways. Calls through InvokeHelper use 12 hex digits, the read
    // by a variant index uses 16, and the others use signed decimal. DISP_E_EXCEPTION, 80020009 in
    // hex, therefore appears as 000080020009, 0000000080020009 or -2147352567. The list forms log
    // as InvokeHelper and show an empty value when there is none to put, leaving their arguments
    // out of the line.
    const std::vector<Case> cases{
        {[](TDispComponent& c) {
             ULONG argErr = 0;
             OleVariant result;
             c.InvokeHelper(6, DISPID_PROPERTYPUT, DISPATCH_PROPERTYPUT, {}, OleVariant::FromInt32(12), argErr, result);
         },
         S_OK, R"(InvokeHelper DispID="6", HResult =000000000000, aValue = "12")"},
        {[](TDispComponent& c) { c.PutProperty(242, OleVariant::FromInt32(20)); }, S_OK,
         R"(PutProperty-Variant DispID="242", HResult =0, anArg = "20")"},
        {[](TDispComponent& c) { c.PutProperty(242, OleVariant::FromInt32(20)); }, DISP_E_EXCEPTION,
         R"(PutProperty-Variant DispID="242", HResult =-2147352567, anArg = "20")"},
        {[](TDispComponent& c) { c.PutProperty(242, OleVariant()); }, S_OK,
         R"(PutProperty-Variant DispID="242", HResult =0, anArg = "")"},
        {[](TDispComponent& c) { c.PutProperty(-5, OleVariant::FromSingle(12.5f)); }, S_OK,
         R"(PutProperty-Variant DispID="-5", HResult =0, anArg = "12.5")"},
        {[&](TDispComponent& c) { c.PutProperty(242, RawVariant::Dispatch(child.Get())); }, S_OK,
         R"(PutProperty-Variant DispID="242", HResult =0, anArg = "Dispatch")"},
        {[](TDispComponent& c) { c.PutProperty(261, {}, OleVariant::FromString("=A1+10")); }, S_OK,
         R"(InvokeHelper DispID="261", HResult =000000000000, aValue = "=A1+10")"},
        {[](TDispComponent& c) { c.PutProperty(261, {}, OleVariant::FromString("=A1+10")); }, DISP_E_EXCEPTION,
         R"(InvokeHelper DispID="261", HResult =000080020009, aValue = "=A1+10")"},
        {[](TDispComponent& c) { c.CallProcedure(283); }, S_OK, R"(CallProcedure DispID="283", HResult =0)"},
        {[](TDispComponent& c) { c.CallProcedure(283); }, S_FALSE, R"(CallProcedure DispID="283", HResult =1)"},
        {[](TDispComponent& c) { c.CallProcedure(1925, {OleVariant::FromString("c:\\x.xls")}); }, S_OK,
         R"(InvokeHelper DispID="1925", HResult =000000000000, aValue = "")"},
        {[](TDispComponent& c) { (void)c.GetProperty(6); }, S_OK, R"(Function GetProperty DispID="6", HResult =0)"},
        {[&](TDispComponent& c) { c.GetProperty(572, object); }, S_OK, R"(GetProperty DispID="572", HResult =0)"},
        {[&](TDispComponent& c) { c.GetProperty(146, object); }, DISP_E_EXCEPTION,
         R"(GetProperty DispID="146", HResult =-2147352567)"},
        {[&](TDispComponent& c) { c.GetProperty(170, OleVariant::FromString("Sheet1"), object); }, S_OK,
         R"(GetPropertyIndex, DispID="170", Index = Sheet1, HResult =0000000000000000)"},
        {[&](TDispComponent& c) { c.GetProperty(170, OleVariant::FromString("Sheet1"), object); }, DISP_E_EXCEPTION,
         R"(GetPropertyIndex, DispID="170", Index = Sheet1, HResult =0000000080020009)"},
        {[&](TDispComponent& c) { c.GetProperty(170, OleVariant::FromInt32(2), object); }, DISP_E_TYPEMISMATCH,
         R"(GetPropertyIndex, DispID="170", Index = 2, HResult =0000000080020005)"},
        {[&](TDispComponent& c) { c.GetProperty(146, object); }, DISP_E_TYPEMISMATCH,
         R"(GetProperty DispID="146", HResult =-2147352571)"},
        {[&](TDispComponent& c) { c.GetProperty(238, 2, 1, object); }, S_OK,
         R"(GetPropertyIndex, DispID="238", (I1, I2) = (2, 1), HResult =0)"},
        {[&](TDispComponent& c) { c.GetProperty(238, -1, 2, object); }, E_FAIL,
         R"(GetPropertyIndex, DispID="238", (I1, I2) = (-1, 2), HResult =-2147467259)"},
        {[](TDispComponent& c) { (void)c.CallFunctionDisp(181); }, S_OK,
         R"(CallFunctionDisp DispID="181", HResult =0)"},
        {[](TDispComponent& c) { (void)c.CallFunctionDisp(682, {OleVariant::FromString("f.xls")}); }, S_OK,
         R"(InvokeHelper DispID="682", HResult =000000000000, aValue = "")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        // Empties the list between cases, so the comparison below can demand exactly one line.
        InitializeDiagnostics(true);
        FServer->QueueAnswer(InvokeAnswer::Failing(c.Answer));
        const std::string raised = RaisedBy([&] { c.Call(*FComponent); });
        // S_OK alone counts as success. S_FALSE, a success code by COM convention, has to raise as
        // well.
        EXPECT_EQ(raised == "(no exception)", c.Answer == S_OK) << raised;
        EXPECT_EQ(DiagnosticsLines(), std::vector<std::string>{c.Line});
        // The code stays readable on the component after the exception.
        EXPECT_EQ(FComponent->GetHResult(), c.Answer);
    }
    FServer->ClearCalls(); // the recorded arguments hold references too
    // One reference is the test's own, so neither the logged Dispatch value nor the passed
    // argument may have kept another.
    EXPECT_EQ(child->RefCount(), 1u);
}

// The server overwrites the arguments it was given during the call. The component has to keep such
// changes away from both the caller's variant and the text it logs, in the direct form and in the
// one through InvokeHelper.
TEST_F(DispComponentTest, AServerThatChangesItsArgumentsCannotChangeTheLineOrTheCallersValue)
{
    struct Case {
        const char* Name;
        std::function<void(TDispComponent&, const OleVariant&)> Put;
        std::string Line;
    };
    const std::vector<Case> cases{
        {"single value", [](TDispComponent& c, const OleVariant& v) { c.PutProperty(242, v); },
         R"(PutProperty-Variant DispID="242", HResult =0, anArg = "20")"},
        {"list form", [](TDispComponent& c, const OleVariant& v) { c.PutProperty(6, {}, v); },
         R"(InvokeHelper DispID="6", HResult =000000000000, aValue = "20")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        InitializeDiagnostics(true);
        // The replacement is a text while the value is an integer, so a leak would show in the
        // kind as well as in the content.
        FServer->QueueAnswer(InvokeAnswer::ChangingArgumentsTo(RawVariant::Text("changed by the server").Raw()));
        const OleVariant value = OleVariant::FromInt32(20);
        c.Put(*FComponent, value);
        EXPECT_EQ(DiagnosticsLines(), std::vector<std::string>{c.Line});
        EXPECT_EQ(SlotText(RecordedVariant(value.Raw())), "Integer:20");
    }
}

TEST_F(DispComponentTest, ObserversReceiveTheLinesWhileTheFileLogIsInactive)
{
    // Undoes the activation from SetUp, leaving the observer as the only receiver.
    InitializeDiagnostics(false);
    std::vector<std::string> seen;
    // Must stay alive across the call, because its destruction ends the observation.
    const DiagnosticsObserverToken token =
        AddDiagnosticsObserver([&](const std::string& aLine) { seen.push_back(aLine); });
    FComponent->CallProcedure(302);
    EXPECT_EQ(seen, std::vector<std::string>{R"(CallProcedure DispID="302", HResult =0)"});
    EXPECT_TRUE(DiagnosticsLines().empty());
}

TEST_F(DispComponentTest, FailedCallsRaiseExceptionWithTheHResultOrTheServerException)
{
    struct Case {
        InvokeAnswer Answer;
        std::string Raised;
    };
    // Only DISP_E_EXCEPTION leads to the long message with two codes; other results give the short
    // one with the HRESULT. Both print eight hex digits, so an SCode of zero reads 00000000 and
    // S_FALSE reads 00000001.
    const std::vector<Case> cases{
        {InvokeAnswer::Failing(S_FALSE), "Exception: HResult = 00000001"},
        {InvokeAnswer::Failing(DISP_E_MEMBERNOTFOUND), "Exception: HResult = 80020003"},
        {InvokeAnswer::RaisingException(0),
         R"(Exception: External software raised an exception, HResult = "80020009", Exception SCode = "00000000")"},
        {InvokeAnswer::RaisingException(static_cast<SCODE>(0x800A03EC)),
         R"(Exception: External software raised an exception, HResult = "80020009", Exception SCode = "800A03EC")"},
    };
    for (const Case& c : cases) {
        FServer->QueueAnswer(c.Answer);
        EXPECT_EQ(RaisedBy([&] { FComponent->PutProperty(558, OleVariant::FromBool(true)); }), c.Raised);
        EXPECT_EQ(FComponent->GetHResult(), c.Answer.Result);
        // A failure does not make the component drop its server, so the next case can go on with
        // the same object.
        EXPECT_EQ(FComponent->GetDispatch(), FServer.Get()) << "the component stays usable";
    }
}

TEST_F(DispComponentTest, TheServersDescriptionOfItsOwnFailureGoesBesideTheUnchangedMessage)
{
    // Has no class name in front, as it is compared with Message() and not with what RaisedBy
    // returns.
    const std::string external =
        R"(External software raised an exception, HResult = "80020009", Exception SCode = "800A03EC")";
    InvokeAnswer deferred = InvokeAnswer::RaisingException(static_cast<SCODE>(0x800A03EC), "filled in when asked");
    // The description is not in the record when the call returns. The expected detail is the same
    // as for a direct one, so the component has to ask for it before it builds the exception.
    deferred.DefersDescription = true;
    struct Case {
        const char* Name;
        InvokeAnswer Answer;
        Operation Call;
        // Pairs of a label and a text that travel beside the message. Empty means that no detail
        // at all is attached, not one with an empty text.
        std::vector<TExceptionDetail> Details;
    };
    // The case without a record is the delicate one. The component still holds a description from
    // an earlier call then, and attaching it would blame this failure on another operation.
    const std::vector<Case> cases{
        {"a server exception with a description",
         InvokeAnswer::RaisingException(static_cast<SCODE>(0x800A03EC), "Cannot save \"c:\\Missing\\test.xls\"."),
         [](TDispComponent& c) { c.PutProperty(1925, {}, OleVariant::FromString("c:\\Missing\\test.xls")); },
         {{"server", "Cannot save \"c:\\Missing\\test.xls\"."}}},
        {"a description the server fills in only when asked",
         deferred,
         [](TDispComponent& c) { (void)c.GetProperty(6); },
         {{"server", "filled in when asked"}}},
        {"a server exception without a description",
         InvokeAnswer::RaisingException(static_cast<SCODE>(0x800A03EC), ""),
         [](TDispComponent& c) { (void)c.GetProperty(6); },
         {}},
        {"a call that passes no record keeps no description, not even an earlier one",
         InvokeAnswer::RaisingException(static_cast<SCODE>(0x800A03EC), "never seen"),
         [](TDispComponent& c) { c.CallProcedure(302); },
         {}},
        {"a failure that is no server exception",
         InvokeAnswer::Failing(DISP_E_MEMBERNOTFOUND),
         [](TDispComponent& c) { (void)c.GetProperty(6); },
         {}},
    };
    // An earlier call leaves its description in the record, which record-less calls keep.
    FServer->QueueAnswer(InvokeAnswer::RaisingException(static_cast<SCODE>(0x800A03EC), "earlier"));
    (void)RaisedBy([&] { (void)FComponent->GetProperty(6); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FServer->QueueAnswer(c.Answer);
        try {
            c.Call(*FComponent);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& anError) {
            // The case with DISP_E_MEMBERNOTFOUND has the short message, so the fixed text is
            // compared only for server exceptions.
            if (c.Answer.Result == DISP_E_EXCEPTION) {
                EXPECT_EQ(anError.Message(), external) << "the message is the fixed one";
            }
            EXPECT_EQ(anError.Details(), c.Details);
        }
    }
}

TEST_F(DispComponentTest, RecordPassingCallsStartFromAnEmptyRecordAndReportOnlyTheirOwnSCode)
{
    // Both answers are queued up front and used in order, one for each GetProperty below. The
    // second SCode, E_FAIL, is 80004005 in hex.
    FServer->QueueAnswer(InvokeAnswer::RaisingException(static_cast<SCODE>(0x800A03EC), "first"));
    FServer->QueueAnswer(InvokeAnswer::RaisingException(E_FAIL, "second"));
    EXPECT_NE(RaisedBy([&] { (void)FComponent->GetProperty(6); }).find("SCode = \"800A03EC\""), std::string::npos);
    EXPECT_NE(RaisedBy([&] { (void)FComponent->GetProperty(6); }).find("SCode = \"80004005\""), std::string::npos);
    // The second call must find zeros although the first one filled the record, since a server
    // need not write every field.
    EXPECT_TRUE(FServer->LastCall().ExcepInfoZeroOnEntry) << "the first call's texts were released and zeroed";
    EXPECT_EQ(BstrToAnsi(FComponent->GetExceptInfo().bstrDescription), "second");

    (void)FComponent->GetProperty(6);
    // The third read had no failure queued and succeeded. Success too leaves a clean record, with
    // a null description and not the previous "second".
    EXPECT_EQ(FComponent->GetExceptInfo().scode, 0);
    EXPECT_EQ(FComponent->GetExceptInfo().bstrDescription, nullptr);
}

// Without a record the server has no way to deliver its SCode, so the message is formed from
// whatever the component last stored. The long message may thus name the SCode of an earlier
// operation; the test holds this as the expected behaviour.
TEST_F(DispComponentTest, CallsWithoutTheRecordReportTheSCodeTheLastRecordPassingCallLeft)
{
    const std::string stale =
        R"(Exception: External software raised an exception, HResult = "80020009", Exception SCode = "800A03EC")";
    FServer->QueueAnswer(InvokeAnswer::RaisingException(static_cast<SCODE>(0x800A03EC), "kept"));
    (void)RaisedBy([&] { FComponent->PutProperty(242, OleVariant::FromInt32(1)); });

    ComPtr<IDispatch> object;
    // The three operations that pass no record although they can raise the long message.
    const std::vector<Operation> withoutRecord{
        [](TDispComponent& c) { c.CallProcedure(302); },
        [&](TDispComponent& c) { c.GetProperty(170, OleVariant::FromString("Sheet1"), object); },
        [](TDispComponent& c) { (void)c.CallFunctionDisp(181); },
    };
    for (const Operation& call : withoutRecord) {
        // Neither E_FAIL nor the text may turn up: the message must show the older 800A03EC.
        FServer->QueueAnswer(InvokeAnswer::RaisingException(E_FAIL, "never seen"));
        EXPECT_EQ(RaisedBy([&] { call(*FComponent); }), stale);
        // The calls must not clear the record either, or the second round of the loop would report
        // zero.
        EXPECT_EQ(BstrToAnsi(FComponent->GetExceptInfo().bstrDescription), "kept");
    }

    // A new component on the same server starts with a zeroed record of its own, so the stale code
    // belongs to the component and not to the server.
    TDispComponent fresh(nullptr, FServer.Get());
    FServer->QueueAnswer(InvokeAnswer::Failing(DISP_E_EXCEPTION));
    EXPECT_EQ(
        RaisedBy([&] { fresh.CallProcedure(302); }),
        R"(Exception: External software raised an exception, HResult = "80020009", Exception SCode = "00000000")");
}

TEST_F(DispComponentTest, InterfaceReadsHandOverExactlyOneReferenceOrRaiseForOtherKinds)
{
    auto child = RecordingDispatch::Create();
    // Wraps the reads to one signature, so that the same results can be tried on those with an
    // output parameter and on the one that returns its object.
    const std::vector<std::pair<const char*, std::function<ComPtr<IDispatch>(TDispComponent&)>>> reads{
        {"GetProperty",
         [](TDispComponent& c) {
             ComPtr<IDispatch> out;
             c.GetProperty(572, out);
             return out;
         }},
        {"GetProperty by name",
         [](TDispComponent& c) {
             ComPtr<IDispatch> out;
             c.GetProperty(170, OleVariant::FromString("S"), out);
             return out;
         }},
        {"GetProperty cell",
         [](TDispComponent& c) {
             ComPtr<IDispatch> out;
             c.GetProperty(238, 1, 1, out);
             return out;
         }},
        {"CallFunctionDisp", [](TDispComponent& c) { return c.CallFunctionDisp(181); }},
    };
    struct Result {
        const char* Name;
        OleVariant Value;
        // Neither flag set means a quiet null: empty and null results are accepted as no object.
        bool GivesChild;
        bool Raises;
    };
    // An IUnknown result is refused here even though the same object also offers IDispatch. The
    // list form of CallFunctionDisp, tested further down, accepts it.
    const std::vector<Result> results{
        {"empty", RawVariant::Empty(), false, false},
        {"null", RawVariant::Null(), false, false},
        {"dispatch", RawVariant::Dispatch(child.Get()), true, false},
        {"text", RawVariant::Text("x"), false, true},
        {"integer", RawVariant::I4(1), false, true},
        {"unknown", RawVariant::Unknown(child.Get()), false, true},
    };
    for (const auto& [readName, read] : reads) {
        for (const Result& r : results) {
            SCOPED_TRACE(std::string(readName) + " of " + r.Name);
            // Taken inside the loop because the table itself holds references to the child through
            // its variants.
            const ULONG before = child->RefCount();
            FServer->QueueAnswer(InvokeAnswer::Returning(r.Value.Raw()));
            ComPtr<IDispatch> out;
            const std::string raised = RaisedBy([&] { out = read(*FComponent); });
            EXPECT_EQ(raised, r.Raises ? "Exception: unknown and unhandled result from GetProperty" : "(no exception)");
            EXPECT_EQ(out.Get(), r.GivesChild ? static_cast<IDispatch*>(child.Get()) : nullptr);
            // One reference more for the caller's pointer. Two would mean that the result variant
            // was not released, none that the pointer was handed over without being counted.
            EXPECT_EQ(child->RefCount(), before + (r.GivesChild ? 1 : 0));
            out.Reset();
            // Back at the starting count, so the extra reference was wholly the caller's.
            EXPECT_EQ(child->RefCount(), before);
        }
    }
}

// Covers the failing paths of the reference counting: what the caller's pointer held before the
// call, and an object that the server places in the result although it reports failure.
TEST_F(DispComponentTest, InterfaceReadsClearTheirOutputFirstAndReleaseWhatAFailingServerPlaced)
{
    auto previous = RecordingDispatch::Create();
    auto child = RecordingDispatch::Create();
    // The three reads whose output is a parameter: it holds an object of the caller's before.
    const std::vector<std::pair<const char*, std::function<void(ComPtr<IDispatch>&)>>> outputReads{
        {"GetProperty", [&](ComPtr<IDispatch>& out) { FComponent->GetProperty(572, out); }},
        {"GetProperty by name",
         [&](ComPtr<IDispatch>& out) { FComponent->GetProperty(170, OleVariant::FromString("S"), out); }},
        {"GetProperty cell", [&](ComPtr<IDispatch>& out) { FComponent->GetProperty(238, 1, 1, out); }},
    };
    struct Answer {
        const char* Name;
        InvokeAnswer Given;
        bool Raises;
    };
    // Built as a success carrying the child, then turned into a failure while the object stays in
    // it.
    InvokeAnswer failingWithObject = InvokeAnswer::ReturningObject(child.Get());
    failingWithObject.Result = DISP_E_EXCEPTION; // a server that fails yet fills the result
    const std::vector<Answer> answers{
        {"failure that fills the result", failingWithObject, true},
        {"success with nothing", InvokeAnswer::Returning(RawVariant::Empty().Raw()), false},
        {"success with null", InvokeAnswer::Returning(RawVariant::Null().Raw()), false},
        {"success with a text", InvokeAnswer::Returning(RawVariant::Text("x").Raw()), true},
    };
    const ULONG childReferences = child->RefCount(); // the answers' own
    for (const auto& [readName, read] : outputReads) {
        for (const Answer& answer : answers) {
            SCOPED_TRACE(std::string(readName) + ", " + answer.Name);
            FServer->QueueAnswer(answer.Given);
            // Takes a second reference to the previous object, which the read has to give up even
            // when it raises. A count of 1 afterwards is the test's own.
            ComPtr<IDispatch> out(previous.Get());
            EXPECT_EQ(RaisedBy([&] { read(out); }) != "(no exception)", answer.Raises);
            EXPECT_EQ(out.Get(), nullptr) << "the output is cleared before anything else";
            EXPECT_EQ(previous->RefCount(), 1u);
            // The object in the failed answer must be released by the component, since the caller
            // never gets to see it.
            EXPECT_EQ(child->RefCount(), childReferences);
        }
    }

    // The forms that return their object, and the value read: nothing is left held either.
    const std::vector<std::function<void()>> otherReads{
        [&] { (void)FComponent->CallFunctionDisp(181); },
        [&] { (void)FComponent->CallFunctionDisp(682, {}); },
        [&] { (void)FComponent->GetProperty(6); },
    };
    for (const auto& read : otherReads) {
        FServer->QueueAnswer(failingWithObject);
        EXPECT_NE(RaisedBy(read), "(no exception)");
        EXPECT_EQ(child->RefCount(), childReferences);
    }
}

// The list form converts its result as a variant and so follows other rules than the reads above.
// Null raises a cast error here instead of giving no object, while empty still gives a null
// pointer.
TEST_F(DispComponentTest, FunctionCallsWithArgumentsReadTheResultAsAnInterface)
{
    auto child = RecordingDispatch::Create();
    FServer->QueueAnswer(InvokeAnswer::Returning(RawVariant::Null().Raw()));
    EXPECT_EQ(RaisedBy([&] { (void)FComponent->CallFunctionDisp(682, {}); }),
              "EVariantTypeCastError: Could not convert variant of type (Null) into type (Dispatch)");
    FServer->QueueAnswer(InvokeAnswer::Returning(RawVariant::Text("book").Raw()));
    EXPECT_EQ(RaisedBy([&] { (void)FComponent->CallFunctionDisp(682, {}); }),
              "EVariantTypeCastError: Could not convert variant of type (OleStr) into type (Dispatch)");
    FServer->QueueAnswer(InvokeAnswer::Returning(RawVariant::Empty().Raw()));
    EXPECT_EQ(FComponent->CallFunctionDisp(682, {}).Get(), nullptr);

    // The result is an IUnknown, and the conversion has to find the object's IDispatch. The count
    // of 2 is the test's reference plus the returned one, with nothing left over from the query or
    // the result.
    FServer->QueueAnswer(InvokeAnswer::ReturningUnknown(child.Get()));
    {
        const ComPtr<IDispatch> object = FComponent->CallFunctionDisp(682, {OleVariant::FromString("f.xls")});
        EXPECT_EQ(object.Get(), static_cast<IDispatch*>(child.Get()));
        EXPECT_EQ(child->RefCount(), 2u);
    }
    EXPECT_EQ(child->RefCount(), 1u);
}

TEST_F(DispComponentTest, ValueReadsReturnWhateverKindTheServerGave)
{
    auto child = RecordingDispatch::Create();
    // The kinds include an error value, which is data here and must not raise: only the HRESULT of
    // the call decides about failure.
    for (const RawVariant& value :
         {RawVariant::Empty(), RawVariant::Error(static_cast<SCODE>(0x800A07E7)), RawVariant::R8(10.0),
          RawVariant::Text("=A1+10"), RawVariant::Dispatch(child.Get())}) {
        FServer->QueueAnswer(InvokeAnswer::Returning(value.Raw()));
        const OleVariant read = FComponent->GetProperty(6);
        // The kind is compared apart from the text, so a conversion on the way back cannot pass
        // unnoticed.
        EXPECT_EQ(read.Type(), value.Type());
        EXPECT_EQ(SlotText(RecordedVariant(read.Raw())), SlotText(RecordedVariant(value.Raw())));
    }
    EXPECT_EQ(child->RefCount(), 1u) << "every copy of the object was released";
}

TEST_F(DispComponentTest, AComponentWithoutAnObjectRaisesInsteadOfCrashing)
{
    // Built without a server, so there is no object to call. Each operation has to notice this
    // itself before it invokes anything.
    TDispComponent empty(nullptr);
    EXPECT_EQ(empty.GetDispatch(), nullptr);
    ComPtr<IDispatch> object;
    // The DISPID beside each operation must equal the one it uses, because the message quotes it.
    // The negative number checks that the sign is printed.
    const std::vector<std::pair<DISPID, Operation>> operations{
        {558, [](TDispComponent& c) { c.PutProperty(558, OleVariant::FromBool(true)); }},
        {6, [](TDispComponent& c) { c.PutProperty(6, {}, OleVariant::FromInt32(1)); }},
        {302, [](TDispComponent& c) { c.CallProcedure(302); }},
        {1925, [](TDispComponent& c) { c.CallProcedure(1925, {}); }},
        {6, [](TDispComponent& c) { (void)c.GetProperty(6); }},
        {572, [&](TDispComponent& c) { c.GetProperty(572, object); }},
        {170, [&](TDispComponent& c) { c.GetProperty(170, OleVariant::FromString("S"), object); }},
        {-238, [&](TDispComponent& c) { c.GetProperty(-238, 1, 1, object); }},
        {181, [](TDispComponent& c) { (void)c.CallFunctionDisp(181); }},
        {682, [](TDispComponent& c) { (void)c.CallFunctionDisp(682, {}); }},
    };
    for (const auto& [dispId, call] : operations)
        EXPECT_EQ(RaisedBy([&] { call(empty); }),
                  "Exception: Automation object not assigned (DispID=" + std::to_string(dispId) + ")");
    // The refusal comes before logging, so ten raised operations leave no line.
    EXPECT_TRUE(DiagnosticsLines().empty());
}

// DISPID 5 would be bound to the last index, but the list is empty, and the put value is not sent
// for this DISPID. No slot is left to name, so the call must not go out. DISPID_PROPERTYPUT with
// an empty list stays valid, as its value fills slot 0.
TEST_F(DispComponentTest, ANamedArgumentWithoutAnArgumentToBindIsRefusedBeforeTheCall)
{
    ULONG argErr = 0;
    OleVariant result;
    EXPECT_EQ(RaisedBy([&] { FComponent->InvokeHelper(6, 5, DISPATCH_METHOD, {}, OleVariant(), argErr, result); }),
              "Exception: Named argument (DispID=5) without an argument to bind (DispID=6)");
    EXPECT_TRUE(FServer->Calls().empty());
}

// Follows the server's count through two lifetimes. The fixture and its component make 2, the
// owned component makes 3, the end of its owner returns it to 2, and the reset of the fixture's
// component leaves 1.
TEST_F(DispComponentTest, ComponentsHoldOneReferenceAndReleaseItWithTheirOwner)
{
    EXPECT_EQ(FServer->RefCount(), 2u);
    EXPECT_EQ(FComponent->GetHResult(), 0);
    EXPECT_EQ(FComponent->GetExceptInfo().scode, 0);
    {
        // The owner destroys the component created under it when the scope ends; the raw pointer
        // below must not be used after that.
        TComponent owner(nullptr);
        TDispComponent* owned = CreateOwned<TDispComponent>(owner, FServer.Get());
        // Leaves texts in the exception record, so the component is destroyed with strings still
        // to release.
        FServer->QueueAnswer(InvokeAnswer::RaisingException(E_FAIL, "texts released with the component"));
        (void)RaisedBy([&] { owned->PutProperty(1, OleVariant()); });
        EXPECT_EQ(FServer->RefCount(), 3u);
    }
    EXPECT_EQ(FServer->RefCount(), 2u);
    FComponent.reset();
    EXPECT_EQ(FServer->RefCount(), 1u);
}

} // namespace
