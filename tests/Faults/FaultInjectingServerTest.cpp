// The fault-injecting module in front of a small probe server: pass-through and wrapping,
// each fault kind at a chosen call, the unload question and its report, registration.
#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/LiveObjectsExport.h"
#include "Platform/Ole/Ole.h"
#include "tests/Faults/Module/WrapperClsid.h"
#include "tests/Support/PrefixSetting.h"
#include "tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using quillmark::ole::ComPtr;
namespace fs = std::filesystem;

// The tests pass these numbers straight to Invoke and never look a member up by name, so they have
// to agree with the numbers the probe server answers to.
constexpr DISPID kChild = 1;
constexpr DISPID kNumber = 2;
constexpr DISPID kTouch = 3;
constexpr DISPID kFillOut = 4;
constexpr DISPID kKeptChild = 5;
constexpr DISPID kIsProbe = 6;
constexpr DISPID kUnknownChild = 7;
constexpr DISPID kKeptVariant = 8;

// Calls a function the module exports, the module staying as loaded as it was.
template <class Result, class... Arguments>
Result CallExport(const char* aModule, const char* aName, Arguments... someArguments)
{
    // For a module that is already loaded, dlopen returns the same instance with its count raised,
    // so the function sees the live state, such as the probe's counters. Every path below gives
    // the count back with dlclose.
    void* handle = dlopen(aModule, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and a zero is returned. For an HRESULT that zero equals S_OK, so it is the
        // recorded failure that shows the problem, not the caller's comparison.
        ADD_FAILURE() << "cannot load " << aModule << ": " << dlerror();
        return Result();
    }
    Result (*function)(Arguments...) = nullptr;
    void* symbol = dlsym(handle, aName);
    // dlsym returns an object pointer, and copying its bytes gives the function pointer without a
    // cast between the two kinds. A symbol that is not found leaves the pointer null.
    std::memcpy(&function, &symbol, sizeof function);
    if (function == nullptr) {
        ADD_FAILURE() << aModule << " exports no " << aName;
        dlclose(handle);
        return Result();
    }
    // A void result cannot be stored in a variable, hence the two branches. In both, dlclose comes
    // after the call has returned, since it may unmap the function's code.
    if constexpr (std::is_void_v<Result>) {
        function(someArguments...);
        dlclose(handle);
    } else {
        const Result result = function(someArguments...);
        dlclose(handle);
        return result;
    }
}

// A file that does not exist reads as empty text. The parsed report then has no values, and the
// tests' use of at() throws instead of comparing against a default.
std::string ReadFile(const fs::path& aPath)
{
    std::ifstream file(aPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The unload report: its key=value lines, and the calls as maps of their fields.
struct UnloadReport {
    std::map<std::string, std::string> Values;
    std::vector<std::map<std::string, std::string>> Calls;

    static UnloadReport Parse(const std::string& aText)
    {
        UnloadReport report;
        std::istringstream lines(aText);
        std::string line;
        while (std::getline(lines, line)) {
            // Only a line that begins with "call=" describes a single call. The total "calls=11"
            // has an "s" where the equals sign would be, so it goes to Values.
            if (line.rfind("call=", 0) == 0) {
                std::map<std::string, std::string> fields;
                std::istringstream words(line);
                std::string word;
                while (words >> word) {
                    // A line such as "call=1 vt=9" becomes the fields call → 1 and vt → 9.
                    // Splitting at blanks means that a field's value cannot contain one.
                    const auto equals = word.find('=');
                    fields[word.substr(0, equals)] = word.substr(equals + 1);
                }
                report.Calls.push_back(fields);
            } else if (const auto equals = line.find('='); equals != std::string::npos) {
                // The line is cut at its first equals sign, so a value may contain more of them.
                // If a key occurs twice, the later line wins.
                report.Values[line.substr(0, equals)] = line.substr(equals + 1);
            }
        }
        return report;
    }
};

// A fresh prefix with the probe server registered under "Excel.Application" and the fault
// module registered in front of it.
class FaultPrefix {
public:
    // The members are set up before this body runs, so both registrations land in the fresh
    // folder. The probe has to be first: the fault module takes over the ProgID from the server
    // that holds it and notes that server in its plan.
    FaultPrefix()
    {
        EXPECT_EQ(CallExport<HRESULT>(PROBE_SERVER_MODULE, "DllRegisterServer"), S_OK);
        EXPECT_EQ(CallExport<HRESULT>(FAULT_INJECTING_MODULE, "DllRegisterServer"), S_OK);
    }
    FaultPrefix(const FaultPrefix&) = delete;
    FaultPrefix& operator=(const FaultPrefix&) = delete;

    // The plan the tests write and the report the module leaves are both files in the fault
    // module's own class entry.
    fs::path EntryDirectory() const
    {
        return FFolder.Path() / "registry" / "clsid" /
               quillmark::ole::GuidToString(quillmark::faults::CLSID_FaultInjectingServer);
    }
    // Appending matters, because registration has already written the module and class id of the
    // real server to this file and truncating it would lose them. Calls are counted from 1, and
    // the tests write the plan before they create the application.
    void Plan(const std::string& aKind, unsigned long aCall) const
    {
        std::ofstream(EntryDirectory() / "FaultPlan", std::ios::app) << "kind=" << aKind << "\ncall=" << aCall << '\n';
    }
    // The file is read again on each call, so a report taken after a further unload question shows
    // the newer answer.
    UnloadReport Report() const { return UnloadReport::Parse(ReadFile(EntryDirectory() / "FaultReport")); }

private:
    // Declared in this order so that the setting is restored before the folder goes.
    quillmark::test::TTemporaryDirectory FFolder{"quillmark-faults"};
    // Construction relies on the order as well, since the path comes from the folder object.
    quillmark::test::TPrefixSetting FSetting{FFolder.Path()};
};

// Declared before the COM pointers in a scope, it is destroyed after them, so every object is
// released before CoUninitialize. The tests that close this scope early do so to have the unload
// question asked and the report written before they read it.
class Apartment {
public:
    // COM answers S_FALSE when the thread is already initialised, so expecting S_OK also shows
    // that an earlier test left no apartment open.
    Apartment() { EXPECT_EQ(CoInitialize(nullptr), S_OK); }
    ~Apartment() { CoUninitialize(); }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
};

// The lookup goes through the ProgID as an ordinary client's would, so the caller gets the fault
// module's wrapper without naming that module. Failures here are not fatal, which is why callers
// assert that the pointer is set.
ComPtr<IDispatch> CreateApplication()
{
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"Excel.Application", &clsid), S_OK);
    ComPtr<IDispatch> application;
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, application.ReleaseAndGetVoidAddressOf()),
        S_OK);
    return application;
}

// The arguments are taken by value so that Invoke has an array that lasts for the call. The copies
// are shallow and nothing here clears them, so any object in them still belongs to the caller.
// Invoke expects several arguments in reverse order; the tests pass at most one.
HRESULT Call(IDispatch& anObject, DISPID aMember, WORD aFlags, VARIANT* aResult, EXCEPINFO* anInfo = nullptr,
             std::vector<VARIANT> anArgs = {})
{
    DISPPARAMS params{anArgs.empty() ? nullptr : anArgs.data(), nullptr, static_cast<UINT>(anArgs.size()), 0};
    UINT argErr = 0;
    return anObject.Invoke(aMember, GUID_NULL, LOCALE_SYSTEM_DEFAULT, aFlags, &params, aResult, anInfo, &argErr);
}

// Moves the reference out of the variant: Attach takes it over without an AddRef, so it is
// released exactly once. With any other type, VT_UNKNOWN included, the variant is left alone and
// the pointer returned is null.
ComPtr<IDispatch> TakeObject(quillmark::ole::UniqueVariant& aResult)
{
    ComPtr<IDispatch> object;
    if (aResult->vt == VT_DISPATCH) {
        object.Attach(aResult.Release().pdispVal);
    }
    return object;
}

// These counters come from the probe itself and bypass the fault module, so they show what really
// reached the server and what is still alive there.
long ProbeActions() { return CallExport<long>(PROBE_SERVER_MODULE, "ProbeServerActions"); }
long ProbeLiveObjects() { return CallExport<long>(PROBE_SERVER_MODULE, "ProbeServerLiveObjects"); }

TEST(FaultInjectingServer, PassesEveryCallThroughAndWrapsEveryObjectItHandsOut)
{
    FaultPrefix prefix;
    {
        Apartment apartment;
        ComPtr<IDispatch> application = CreateApplication();
        ASSERT_TRUE(application);

        quillmark::ole::UniqueVariant result;
        ASSERT_EQ(Call(*application.Get(), kChild, DISPATCH_PROPERTYGET, result.Get()), S_OK);
        ComPtr<IDispatch> child = TakeObject(result);
        ASSERT_TRUE(child);

        // The server is handed its own object back, not the wrapper the caller holds.
        VARIANT childArgument{};
        // The variant only borrows the pointer. It is never cleared, and child keeps the
        // reference.
        childArgument.vt = VT_DISPATCH;
        childArgument.pdispVal = child.Get();
        ASSERT_EQ(Call(*application.Get(), kIsProbe, DISPATCH_METHOD, result.ReleaseAndGetAddressOf(), nullptr,
                       {childArgument}),
                  S_OK);
        EXPECT_EQ(result->vt, VT_BOOL);
        EXPECT_EQ(result->boolVal, VARIANT_TRUE);

        // The server stores an object in this slot through the by-reference argument, and the
        // caller then owns that reference. Attach below takes it over.
        IDispatch* filled = nullptr;
        VARIANT outArgument{};
        outArgument.vt = VT_BYREF | VT_DISPATCH;
        outArgument.ppdispVal = &filled;
        ASSERT_EQ(Call(*application.Get(), kFillOut, DISPATCH_METHOD, nullptr, nullptr, {outArgument}), S_OK);
        ComPtr<IDispatch> out;
        out.Attach(filled);
        ASSERT_TRUE(out);

        ASSERT_EQ(Call(*application.Get(), kKeptChild, DISPATCH_PROPERTYGET, result.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(result->vt, VT_DISPATCH); // a reference into the server's storage becomes a value
        ComPtr<IDispatch> kept = TakeObject(result);

        ASSERT_EQ(Call(*application.Get(), kUnknownChild, DISPATCH_PROPERTYGET, result.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(result->vt, VT_UNKNOWN);
        ComPtr<IDispatch> unknown;
        // QueryInterface adds a reference of its own for the new pointer. The one in the result
        // goes when the variant is reused for the next call.
        ASSERT_EQ(result->punkVal->QueryInterface(IID_IDispatch, unknown.ReleaseAndGetVoidAddressOf()), S_OK);

        ASSERT_EQ(Call(*application.Get(), kKeptVariant, DISPATCH_PROPERTYGET, result.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(result->vt, VT_DISPATCH); // the referred variant's object, as a value of its own
        ComPtr<IDispatch> keptInVariant = TakeObject(result);

        // The five objects arrived by five different routes: a value, an out argument, a
        // reference, an IUnknown and a variant inside the server. Each has to forward a call to a
        // working object.
        for (IDispatch* object : {child.Get(), out.Get(), kept.Get(), unknown.Get(), keptInVariant.Get()}) {
            ASSERT_EQ(Call(*object, kNumber, DISPATCH_PROPERTYGET, result.ReleaseAndGetAddressOf()), S_OK);
            EXPECT_EQ(result->vt, VT_I4);
            EXPECT_EQ(result->lVal, 42);
        }
    }
    // The inner scope has released all objects and closed the apartment, so the module has been
    // asked once and its answer is on disk.
    const UnloadReport report = prefix.Report();
    EXPECT_EQ(report.Values.at("asked"), "1");
    EXPECT_EQ(report.Values.at("live-wrappers"), "0");
    EXPECT_EQ(report.Values.at("inner-can-unload"), "S_OK");
    EXPECT_EQ(report.Values.at("answer"), "S_OK");
    // Six calls on the application, to get the objects and to check the argument, plus one kNumber
    // call on each of the five objects make 11.
    EXPECT_EQ(report.Values.at("calls"), "11");
    EXPECT_EQ(report.Values.at("instance"), "0");
    // Every object the answers carried was called through a wrapper of its own.
    std::set<std::string> objects;
    for (const auto& call : report.Calls) {
        objects.insert(call.at("object"));
        EXPECT_EQ(call.at("answer"), "00000000");
    }
    // The application and the five objects taken from its answers. A smaller number would mean
    // that two of them shared a wrapper.
    EXPECT_EQ(objects.size(), 6U);
}

// ActionsAfter shows whether the fault came before or after the server did the work. After two
// touches, "hresult" leaves the count at 1, because the second call never reached the probe, while
// "exception" leaves it at 2, because the action was done and only its answer was changed.
// AnswerAfter separates faults that hit one call from "disconnected", which lasts.
struct KindCase {
    const char* Kind;
    HRESULT Answer;
    VARTYPE ResultVt;
    long ActionsAfter;   // the chosen call is the second of three actions
    HRESULT AnswerAfter; // of the call after the chosen one
};

TEST(FaultInjectingServer, AnswersTheChosenCallAsItsKindSays)
{
    const KindCase cases[] = {
        {"none", S_OK, VT_I4, 2, S_OK},
        {"hresult", E_FAIL, VT_EMPTY, 1, S_OK},
        {"exception", DISP_E_EXCEPTION, VT_EMPTY, 2, S_OK},
        {"wrongkind-bstr", S_OK, VT_BSTR, 2, S_OK},
        {"null", S_OK, VT_NULL, 2, S_OK},
        {"empty", S_OK, VT_EMPTY, 2, S_OK},
        {"disconnected", RPC_E_DISCONNECTED, VT_EMPTY, 1, RPC_E_DISCONNECTED},
    };
    for (const KindCase& test : cases) {
        SCOPED_TRACE(test.Kind);
        FaultPrefix prefix;
        prefix.Plan(test.Kind, 2);
        {
            Apartment apartment;
            ComPtr<IDispatch> application = CreateApplication();
            ASSERT_TRUE(application);
            quillmark::ole::UniqueVariant result;
            ASSERT_EQ(Call(*application.Get(), kTouch, DISPATCH_METHOD, result.Get()), S_OK);

            // Zeroed so that the strings are null for the kinds that do not fill them in;
            // SysFreeString accepts null, so the clean-up below serves every kind.
            EXCEPINFO info{};
            EXPECT_EQ(Call(*application.Get(), kTouch, DISPATCH_METHOD, result.ReleaseAndGetAddressOf(), &info),
                      test.Answer);
            EXPECT_EQ(result->vt, test.ResultVt);
            // Read before the third touch, which would raise the count again. The expected number
            // is absolute, so each case relies on the probe starting from zero.
            EXPECT_EQ(ProbeActions(), test.ActionsAfter);
            if (test.Answer == DISP_E_EXCEPTION) {
                // SCODE is signed and this value has its top bit set, so it is compared as
                // unsigned.
                EXPECT_EQ(static_cast<unsigned>(info.scode), 0x800A03ECU);
                EXPECT_NE(SysStringLen(info.bstrSource), 0U);
                EXPECT_NE(SysStringLen(info.bstrDescription), 0U);
            }
            if (test.ResultVt == VT_BSTR) {
                EXPECT_EQ(std::u16string(result->bstrVal), u"garbage");
            }
            // The caller of Invoke owns the strings in EXCEPINFO and has to free them.
            SysFreeString(info.bstrSource);
            SysFreeString(info.bstrDescription);
            SysFreeString(info.bstrHelpFile);

            EXPECT_EQ(Call(*application.Get(), kTouch, DISPATCH_METHOD, result.ReleaseAndGetAddressOf()),
                      test.AnswerAfter);
        }
        const UnloadReport report = prefix.Report();
        // Calls that were answered without reaching the probe are counted too, so the total is 3
        // for every kind.
        EXPECT_EQ(report.Values.at("calls"), "3");
        EXPECT_EQ(report.Values.at("fault-delivered"), std::string(test.Kind) == "none" ? "0" : "1");
        EXPECT_EQ(report.Values.at("answer"), "S_OK");
    }
}

// These kinds only swap the result. When the caller passes no result pointer there is nothing to
// swap, so the call succeeds, the action is done once and the fault is reported as not delivered,
// although its call number was reached.
TEST(FaultInjectingServer, ReplacedResultCannotShowOnACallThatAsksForNone)
{
    for (const char* kind : {"wrongkind-bstr", "null", "empty"}) {
        SCOPED_TRACE(kind);
        FaultPrefix prefix;
        prefix.Plan(kind, 1);
        {
            Apartment apartment;
            ComPtr<IDispatch> application = CreateApplication();
            ASSERT_TRUE(application);
            EXPECT_EQ(Call(*application.Get(), kTouch, DISPATCH_METHOD, nullptr), S_OK);
            EXPECT_EQ(ProbeActions(), 1);
        }
        EXPECT_EQ(prefix.Report().Values.at("fault-delivered"), "0");
    }
}

// These kinds let the server answer first and then discard its object. If the discarded reference
// were not released, the wrapper count or the server's own unload answer would show it.
TEST(FaultInjectingServer, ReleasesTheObjectAnswerItReplaced)
{
    for (const char* kind : {"exception", "wrongkind-bstr", "null", "empty"}) {
        SCOPED_TRACE(kind);
        FaultPrefix prefix;
        prefix.Plan(kind, 1);
        {
            Apartment apartment;
            ComPtr<IDispatch> application = CreateApplication();
            ASSERT_TRUE(application);
            quillmark::ole::UniqueVariant result;
            // The return value is not checked because it depends on the kind: "exception" fails
            // while the other three succeed.
            Call(*application.Get(), kChild, DISPATCH_PROPERTYGET, result.Get());
            EXPECT_NE(result->vt, VT_DISPATCH);
        }
        const UnloadReport report = prefix.Report();
        EXPECT_EQ(report.Values.at("live-wrappers"), "0");
        EXPECT_EQ(report.Values.at("inner-can-unload"), "S_OK");
        // Fatal, because the next line indexes the first call.
        ASSERT_EQ(report.Calls.size(), 1U);
        EXPECT_EQ(report.Calls[0].at("vt"), std::to_string(VT_DISPATCH)); // the inner object did answer one
    }
}

// The extra reference is on the server's child object, not on its wrapper. The client therefore
// notices nothing, and the leak shows only once it has released everything.
TEST(FaultInjectingServer, KeepHoldsAReferenceOnTheAnsweredObjectSoNeitherModuleMayUnload)
{
    FaultPrefix prefix;
    prefix.Plan("keep", 1);
    {
        Apartment apartment;
        ComPtr<IDispatch> application = CreateApplication();
        ASSERT_TRUE(application);
        quillmark::ole::UniqueVariant result;
        ASSERT_EQ(Call(*application.Get(), kChild, DISPATCH_PROPERTYGET, result.Get()), S_OK);
        ComPtr<IDispatch> child = TakeObject(result);
        ASSERT_TRUE(child);
        ASSERT_EQ(Call(*child.Get(), kNumber, DISPATCH_PROPERTYGET, result.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(result->lVal, 42) << "the call itself answered as the server did";
    }
    EXPECT_EQ(ProbeLiveObjects(), 1) << "the child the first call answered";
    const UnloadReport report = prefix.Report();
    // No wrapper is left, yet the server still refuses to unload. The module's own answer combines
    // the two, so one S_FALSE is enough to make it S_FALSE.
    EXPECT_EQ(report.Values.at("live-wrappers"), "0");
    EXPECT_EQ(report.Values.at("inner-can-unload"), "S_FALSE");
    EXPECT_EQ(report.Values.at("answer"), "S_FALSE");
    EXPECT_EQ(report.Values.at("fault-delivered"), "1");
    // The probe lists nothing, so neither does the module in front of it.
    EXPECT_EQ(CallExport<HRESULT>(FAULT_INJECTING_MODULE, "WorkbookServerLiveObjects", DWORD{0},
                                  WorkbookServerLiveObjectVisitor{}, static_cast<void*>(nullptr)),
              E_NOTIMPL);

    // Dropping the kept reference lets both modules answer S_OK again, so no live object is
    // carried into the next test.
    CallExport<void>(FAULT_INJECTING_MODULE, "FaultInjectingReleaseKept");
    EXPECT_EQ(ProbeLiveObjects(), 0);
    EXPECT_EQ(CallExport<HRESULT>(FAULT_INJECTING_MODULE, "DllCanUnloadNow"), S_OK);
}

TEST(FaultInjectingServer, MayUnloadOnlyWhenNoObjectOfEitherModuleLives)
{
    // The prefix is declared before the apartment and so outlives it; the entry folder still
    // exists when closing the apartment asks the module again.
    FaultPrefix prefix;
    Apartment apartment;
    ComPtr<IDispatch> application = CreateApplication();
    ASSERT_TRUE(application);
    quillmark::ole::UniqueVariant result;
    ASSERT_EQ(Call(*application.Get(), kChild, DISPATCH_PROPERTYGET, result.Get()), S_OK);
    ComPtr<IDispatch> child = TakeObject(result);
    // Only the child's wrapper remains, which is the 1 expected below. The child alone has to keep
    // both modules loaded.
    application.Reset();

    // The apartment stays open throughout this test, so the question is put to the module directly
    // instead of through CoUninitialize.
    EXPECT_EQ(CallExport<HRESULT>(FAULT_INJECTING_MODULE, "DllCanUnloadNow"), S_FALSE);
    UnloadReport report = prefix.Report();
    EXPECT_EQ(report.Values.at("live-wrappers"), "1");
    EXPECT_EQ(report.Values.at("inner-can-unload"), "S_FALSE");

    child.Reset();
    EXPECT_EQ(CallExport<HRESULT>(FAULT_INJECTING_MODULE, "DllCanUnloadNow"), S_OK);
    report = prefix.Report();
    EXPECT_EQ(report.Values.at("live-wrappers"), "0");
    EXPECT_EQ(report.Values.at("inner-can-unload"), "S_OK");
}

TEST(FaultInjectingServer, StandsInFrontOfTheRegisteredServerAndGivesItsNameBack)
{
    FaultPrefix prefix;
    const auto probe = quillmark::ole::FindProgId("Excel.Application");
    ASSERT_TRUE(probe);
    EXPECT_TRUE(*probe == quillmark::faults::CLSID_FaultInjectingServer);

    // Kept as a string because unregistering removes the module's entry, while the class id in the
    // plan is still needed for the comparison at the end.
    const std::string plan = ReadFile(prefix.EntryDirectory() / "FaultPlan");
    EXPECT_NE(plan.find("module=" + fs::absolute(PROBE_SERVER_MODULE).string() + "\n"), std::string::npos) << plan;

    // After this the ProgID has to lead to the class id that the plan recorded at registration,
    // and the fault module's own class must no longer be found.
    ASSERT_EQ(CallExport<HRESULT>(FAULT_INJECTING_MODULE, "DllUnregisterServer"), S_OK);
    const auto restored = quillmark::ole::FindProgId("Excel.Application");
    ASSERT_TRUE(restored);
    EXPECT_FALSE(*restored == quillmark::faults::CLSID_FaultInjectingServer);
    EXPECT_NE(plan.find("clsid=" + quillmark::ole::GuidToString(*restored)), std::string::npos) << plan;
    EXPECT_FALSE(quillmark::ole::FindInprocServer(quillmark::faults::CLSID_FaultInjectingServer));
}

} // namespace
