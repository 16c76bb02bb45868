// The server component and the application component: what reaches the server, what is
// cached, the order of Quit and releases at destruction, and activation failures.

#include "Source/ExcelUtilities/ExcelUtilities.h"
#include "tests/Support/PrefixSetting.h"
#include "tests/Support/RecordingDispatch.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestComObject.h"

#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Rtl/Component.h"
#include "Platform/Rtl/Exception.h"
#include "Source/Diagnostics/Diagnostics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using quillmark::ole::ComPtr;
using quillmark::test::InvokeAnswer;
using quillmark::test::RecordingDispatch;
using namespace ExcelUtilities;

namespace {

// An application component whose server is already there, as after a successful
// CreateComServer: activation then finds the reference and creates nothing.
class TServedApplication : public TExcelApplication {
public:
    // Puts the server straight into FDispatch, so activation has nothing to look up or create. The
    // component holds a reference of its own from here on and gives it back at destruction, which
    // is why tests can expect the server's count to be 1 again afterwards.
    explicit TServedApplication(IDispatch* aServer) : TExcelApplication(nullptr) { FDispatch = aServer; }
};

// A private, empty class registry for the duration of a test, with a COM apartment.
class ScopedPrefix {
public:
    // FFolder and FSetting are members, so the prefix is already redirected when this body starts
    // COM. At the end the order is reversed: CoUninitialize runs in the destructor body, before
    // the setting is restored and the folder removed.
    ScopedPrefix() { CoInitialize(nullptr); }
    // A copy would run CoUninitialize a second time for a single CoInitialize, so copying is ruled
    // out.
    ScopedPrefix(const ScopedPrefix&) = delete;
    ScopedPrefix& operator=(const ScopedPrefix&) = delete;
    ~ScopedPrefix() { CoUninitialize(); }
    std::string Path() const { return FFolder.Path().string(); }
    // Where activation looks a ProgID up, as its failure details name it.
    std::string Place() const
    {
#ifdef _WIN32
        return "HKEY_CLASSES_ROOT"; // the system's registry, shared by every test
#else
        return "the prefix " + Path();
#endif
    }

private:
    // Declared in this order so that the setting is restored before the folder goes.
    quillmark::test::TTemporaryDirectory FFolder{"quillmark-client"};
    // The initializer reads FFolder, so the folder also has to be constructed first; swapping the
    // two members would use a folder that does not exist yet.
    quillmark::test::TPrefixSetting FSetting{FFolder.Path()};
};

// The lines handed to the diagnostics log while it lives: they tell which invoke-core form
// made a call.
struct LogCapture {
    // Declared ahead of Token, so the vector exists before the observer can append to it and is
    // destroyed only after the token.
    std::vector<std::string> Lines;
    // The observer captures this, which ties it to the address of this object: create a LogCapture
    // in place and do not copy or move it.
    DiagnosticsObserverToken Token =
        AddDiagnosticsObserver([this](const std::string& aLine) { Lines.push_back(aLine); });
};

// With a start position of 0, rfind can match only at the very beginning and does not search the
// rest of the text. Tests use it because an invoke line goes on after the DispID with its HResult,
// which they do not want to spell out.
bool StartsWith(const std::string& aText, const std::string& aPrefix) { return aText.rfind(aPrefix, 0) == 0; }

// Keeps call order and duplicates, so {558, 558} means that the same property was written twice,
// for example once failing and once on a retry.
std::vector<DISPID> DispIdsOf(const RecordingDispatch& anObject)
{
    std::vector<DISPID> ids;
    for (const auto& call : anObject.Calls())
        ids.push_back(call.DispId);
    return ids;
}

// Logs Invoke and the release of the last reference into one shared sequence, so a test can
// see which came first across several objects.
class OrderRecordingDispatch final : public quillmark::test::TestDispatchObject {
public:
    // The event vector is held by reference and shared by several objects, so it must be declared
    // before them in the test and outlive them.
    OrderRecordingDispatch(std::string aName, std::vector<std::string>& anEvents)
        : FName(std::move(aName)), FEvents(anEvents)
    {}
    // On the test's stack: the test's own reference is never given back.
    ~OrderRecordingDispatch() override = default;

    // Stores the pointer without taking a reference; the answer object has to outlive this one's
    // last Invoke. References are added later, one for each time the object is handed out.
    void AnswerWith(IDispatch* anObject) { FAnswer = anObject; }

    // Logs on the way down to 1, not to 0, because these objects live on the stack and their
    // initial reference belongs to the test. Example: a wrapper's reference makes the count 2, its
    // release returns 1, and "released workbook" is recorded.
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The test keeps one reference of its own; reaching it means every wrapper let go.
        const ULONG remaining = TestDispatchObject::Release();
        if (remaining == 1)
            FEvents.push_back("released " + FName);
        return remaining;
    }
    // Succeeds for whatever DISPID arrives and logs it as name plus number, such as "application
    // 572". The answer does not depend on the DISPID, so one object can stand for a server with a
    // single interesting result.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* pVarResult,
                                     EXCEPINFO*, UINT*) override
    {
        FEvents.push_back(FName + " " + std::to_string(dispIdMember));
        // The result pointer may be null when the caller wants no return value, so it is checked
        // before being filled in.
        if (pVarResult != nullptr && FAnswer != nullptr) {
            pVarResult->vt = VT_DISPATCH;
            pVarResult->pdispVal = FAnswer;
            // The returned variant carries a reference that its receiver will release. Without
            // this AddRef that release would use up the test's own reference and the counts and
            // "released" events would be wrong.
            FAnswer->AddRef();
        }
        return S_OK;
    }

private:
    std::string FName;
    std::vector<std::string>& FEvents;
    IDispatch* FAnswer = nullptr;
};

} // namespace

TEST(ExcelApplication, StartsInactiveNamedAfterTheApplicationAndSendsNothing)
{
    TExcelApplication application(nullptr);
    EXPECT_EQ(application.GetServerName(), "Excel.Application");
    EXPECT_FALSE(application.GetActive());
    EXPECT_FALSE(application.GetVisible());
    EXPECT_EQ(application.GetDispatch(), nullptr);

    // Both setters are given the value the component already has, and neither may create a server
    // or disturb the name.
    application.SetActive(false); // never activated: stays in Created
    application.SetServerName("Excel.Application");
    EXPECT_FALSE(application.GetActive());
    EXPECT_EQ(application.GetServerName(), "Excel.Application");
    EXPECT_EQ(application.GetDispatch(), nullptr);
}

TEST(ExcelApplication, WithoutAServerVisibleAndWorkBooksFailClearly)
{
    TExcelApplication application(nullptr);
    EXPECT_THROW(application.SetVisible(true), Exception);
    EXPECT_FALSE(application.GetVisible());
    EXPECT_THROW(application.GetWorkbooks(), Exception);
    // The failed read must not leave a half-made wrapper behind in the component's list of owned
    // components.
    EXPECT_EQ(application.GetComponentCount(), 0);
}

TEST(ExcelApplication, OnlyChangesOfActiveAreActedOn)
{
    auto server = RecordingDispatch::Create();
    TServedApplication application(server.Get());
    application.SetActive(false); // not active yet: nothing to quit
    EXPECT_FALSE(application.GetActive());
    // Activation finds the reference put there by TServedApplication and just changes state; the
    // repeated call is ignored. Neither sends anything to the server, as the empty call list at
    // the end shows.
    application.SetActive(true);
    application.SetActive(true);
    EXPECT_TRUE(application.GetActive());
    EXPECT_EQ(application.GetDispatch(), server.Get());
    EXPECT_TRUE(server->Calls().empty());
}

TEST(ExcelApplication, VisibleIsWrittenOnlyWhenItChanges)
{
    auto server = RecordingDispatch::Create();
    TServedApplication application(server.Get());
    application.SetActive(true);
    // The new value is compared with the one the component remembers, so no call goes out, not
    // even a read of the server's current state.
    application.SetVisible(false); // already false
    EXPECT_TRUE(server->Calls().empty());

    const LogCapture log;
    application.SetVisible(true);
    application.SetVisible(true);
    ASSERT_EQ(server->Calls().size(), 1u);
    // An ASSERT rather than an EXPECT, since the next line indexes Lines[0] and must not run on an
    // empty vector.
    ASSERT_EQ(log.Lines.size(), 1u);
    EXPECT_TRUE(StartsWith(log.Lines[0], "PutProperty-Variant DispID=\"558\"")) << log.Lines[0];
    const auto& put = server->LastCall();
    EXPECT_EQ(put.DispId, 558);
    EXPECT_EQ(put.Flags, DISPATCH_PROPERTYPUT);
    ASSERT_EQ(put.Args.size(), 1u);
    EXPECT_EQ(put.Args[0].Type(), VT_BOOL);
    // Compared with 0 instead of 1 because an automation true is VARIANT_TRUE, which is -1.
    EXPECT_NE(put.Args[0].Raw().boolVal, 0);
    // Automation requires the value of a property put to be passed as an argument named
    // DISPID_PROPERTYPUT.
    EXPECT_EQ(put.NamedArgs, std::vector<DISPID>{DISPID_PROPERTYPUT});
    EXPECT_TRUE(application.GetVisible());
}

TEST(ExcelApplication, FailedVisibleWriteKeepsTheOldValueAndIsTriedAgain)
{
    auto server = RecordingDispatch::Create();
    TServedApplication application(server.Get());
    application.SetActive(true);
    // A queued answer serves one call only: the first write fails, and the second gets the
    // ordinary successful answer.
    server->QueueAnswer(InvokeAnswer::Failing(E_FAIL));
    EXPECT_THROW(application.SetVisible(true), Exception);
    EXPECT_FALSE(application.GetVisible());
    application.SetVisible(true);
    EXPECT_TRUE(application.GetVisible());
    // Two writes prove that the remembered value changes only after the server accepts it. Had it
    // been set before the call, the second SetVisible(true) would have looked like no change and
    // been dropped.
    EXPECT_EQ(DispIdsOf(*server.Get()), (std::vector<DISPID>{558, 558}));
}

TEST(ExcelApplication, WorkBooksIsReadOnceAndOwnedByTheApplication)
{
    auto server = RecordingDispatch::Create();
    auto workbooks = RecordingDispatch::Create();
    // Unlike a queued answer, this one stands for each call with DISPID 572, so a second read
    // would succeed as well and only the call count can reveal it.
    server->AnswerFor(572, InvokeAnswer::ReturningObject(workbooks.Get()));
    TServedApplication application(server.Get());
    application.SetActive(true);

    const LogCapture log;
    TWorkBooks* first = application.GetWorkbooks();
    TWorkBooks* second = application.GetWorkbooks();
    ASSERT_EQ(log.Lines.size(), 1u);
    EXPECT_TRUE(StartsWith(log.Lines[0], "GetProperty DispID=\"572\"")) << log.Lines[0];
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetDispatch(), workbooks.Get());
    // The wrapper belongs to the application and is destroyed with it, so the caller does not have
    // to free the pointer it receives.
    EXPECT_EQ(first->GetOwner(), &application);
    ASSERT_EQ(server->Calls().size(), 1u);
    EXPECT_EQ(server->LastCall().DispId, 572);
    EXPECT_EQ(server->LastCall().Flags, DISPATCH_PROPERTYGET);
}

TEST(ExcelApplication, FailedWorkBooksReadIsTriedAgain)
{
    auto server = RecordingDispatch::Create();
    auto workbooks = RecordingDispatch::Create();
    server->AnswerFor(572, InvokeAnswer::ReturningObject(workbooks.Get()));
    // The queued failure takes precedence over the standing answer for 572: the first read fails,
    // the next one returns the workbooks object.
    server->QueueAnswer(InvokeAnswer::Failing(DISP_E_MEMBERNOTFOUND));
    TServedApplication application(server.Get());
    application.SetActive(true);

    EXPECT_THROW(application.GetWorkbooks(), Exception);
    EXPECT_EQ(application.GetComponentCount(), 0);
    ASSERT_NE(application.GetWorkbooks(), nullptr);
    EXPECT_EQ(application.GetWorkbooks()->GetDispatch(), workbooks.Get());
    // Three calls of GetWorkbooks give two reads: the failed one, the successful retry, and then a
    // hit in the cache. A failure is never cached.
    EXPECT_EQ(DispIdsOf(*server.Get()), (std::vector<DISPID>{572, 572}));
}

TEST(ExcelApplication, WorkBooksFreedByTheCallerIsReadAgainInsteadOfReused)
{
    auto server = RecordingDispatch::Create();
    auto workbooks = RecordingDispatch::Create();
    server->AnswerFor(572, InvokeAnswer::ReturningObject(workbooks.Get()));
    TServedApplication application(server.Get());
    application.SetActive(true);

    // The caller destroys a wrapper that the application still remembers. The application has to
    // forget it at that moment, or the next GetWorkbooks would return a dangling pointer.
    DestroyComponent(application.GetWorkbooks());
    TWorkBooks* again = application.GetWorkbooks();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetDispatch(), workbooks.Get());
    // Only the new wrapper is counted, so the freed one has also left the owner's list.
    EXPECT_EQ(application.GetComponentCount(), 1);
    EXPECT_EQ(DispIdsOf(*server.Get()), (std::vector<DISPID>{572, 572}));
}

TEST(ExcelApplication, QuitIsSentOnceAlsoThroughDestruction)
{
    auto server = RecordingDispatch::Create();
    {
        TServedApplication application(server.Get());
        application.SetActive(true);
        const LogCapture log;
        application.Quit();
        // The first Quit made the component inactive, so this one sends nothing, and neither does
        // the destructor at the end of the block.
        application.Quit();
        ASSERT_EQ(log.Lines.size(), 1u);
        EXPECT_TRUE(StartsWith(log.Lines[0], "CallProcedure DispID=\"302\"")) << log.Lines[0];
        EXPECT_FALSE(application.GetActive());
        EXPECT_EQ(application.GetDispatch(), server.Get()) << "the reference stays held until destruction";
        const auto& quit = server->LastCall();
        EXPECT_EQ(quit.DispId, 302);
        EXPECT_EQ(quit.Flags, DISPATCH_METHOD);
        EXPECT_EQ(quit.ArgCount, 0u);
    }
    // Checked after the block, so that a second 302 sent by the destructor would show up here.
    EXPECT_EQ(DispIdsOf(*server.Get()), std::vector<DISPID>{302});
    // The one reference left is the test's own ComPtr; the component has returned the one it held
    // through both Quit calls.
    EXPECT_EQ(server->RefCount(), 1u);
}

TEST(ExcelApplication, DeactivatingSendsQuitAndStaysInactiveWhenQuitFails)
{
    auto server = RecordingDispatch::Create();
    TServedApplication application(server.Get());
    application.SetActive(true);
    server->QueueAnswer(InvokeAnswer::Failing(RPC_E_DISCONNECTED));
    // The error reaches the caller, yet the component counts as inactive from then on: the state
    // does not depend on the server accepting Quit, which a disconnected server cannot do.
    EXPECT_THROW(application.SetActive(false), Exception);
    EXPECT_FALSE(application.GetActive());
    EXPECT_EQ(DispIdsOf(*server.Get()), std::vector<DISPID>{302});
}

TEST(ExcelApplication, DestructionSendsQuitBeforeAnyWrapperIsReleased)
{
    std::vector<std::string> events;
    // The three objects are declared after the events they write to and before the application
    // that refers to them, so everything outlives its users.
    OrderRecordingDispatch server("application", events);
    OrderRecordingDispatch workbooks("workbooks", events);
    OrderRecordingDispatch workbook("workbook", events);
    server.AnswerWith(&workbooks);
    workbooks.AnswerWith(&workbook);
    {
        TServedApplication application(&server);
        application.SetActive(true);
        // Builds a chain of three wrappers: the read of 572 on the application yields workbooks,
        // and Add, sent as 181, yields workbook.
        application.GetWorkbooks()->Add();
    }
    // Quit (302) has to come while all references are still held; after that the wrappers let go
    // from the innermost outwards, the application's own reference last.
    const std::vector<std::string> expected = {"application 572",   "workbooks 181",      "application 302",
                                               "released workbook", "released workbooks", "released application"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(server.RefCount(), 1u);
    EXPECT_EQ(workbooks.RefCount(), 1u);
    EXPECT_EQ(workbook.RefCount(), 1u);
}

TEST(ExcelApplication, FailingQuitDuringDestructionIsReportedAndEverythingIsReleased)
{
    auto server = RecordingDispatch::Create();
    auto workbooks = RecordingDispatch::Create();
    server->AnswerFor(572, InvokeAnswer::ReturningObject(workbooks.Get()));
    server->AnswerFor(302, InvokeAnswer::Failing(RPC_E_DISCONNECTED));
    // The counts are taken after the answers are set up, so any references these hold are part of
    // the baseline and the comparison at the end sees only what the component kept.
    const ULONG serverReferences = server->RefCount();
    const ULONG workbooksReferences = workbooks->RefCount();

    std::vector<std::string> logged;
    const auto observer = AddDiagnosticsObserver([&logged](const std::string& aLine) { logged.push_back(aLine); });
    ::testing::internal::CaptureStderr();
    {
        // The component is destroyed while still active, so its destructor sends the failing Quit.
        // An exception leaving a destructor would normally end the program, hence the error is
        // written to stderr instead.
        TServedApplication application(server.Get());
        application.SetActive(true);
        application.GetWorkbooks();
    } // must not throw
    const std::string errorOutput = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(errorOutput.find("Quit failed"), std::string::npos) << errorOutput;
    // RPC_E_DISCONNECTED in hexadecimal. The log line below shows the same code as a signed
    // decimal: 0x80010108 is 2147549448 unsigned, and subtracting 4294967296 gives -2147417848.
    EXPECT_NE(errorOutput.find("HResult = 80010108"), std::string::npos) << errorOutput;
    // The log holds invoke lines only: the failed Quit's own line is the last.
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), R"(CallProcedure DispID="302", HResult =-2147417848)");
    EXPECT_EQ(server->RefCount(), serverReferences);
    EXPECT_EQ(workbooks->RefCount(), workbooksReferences);
}

TEST(ExcelApplication, ReactivationAfterQuitReleasesTheOldServerAndCreatesAnother)
{
    const ScopedPrefix prefix; // nothing registered: the new creation is attempted and fails
    // On Windows the registry is the system's own, where the ProgID may exist; activation would
    // then start a real server instead of failing, so the test is skipped.
    if (quillmark::ole::FindProgId("Excel.Application"))
        GTEST_SKIP() << "Excel.Application is registered in this system's registry";
    auto server = RecordingDispatch::Create();
    auto workbooks = RecordingDispatch::Create();
    server->AnswerFor(572, InvokeAnswer::ReturningObject(workbooks.Get()));
    TServedApplication application(server.Get());
    application.SetActive(true);
    TWorkBooks* oldWorkbooks = application.GetWorkbooks();
    // Sends Quit but keeps the reference; it is the next activation that drops it.
    application.SetActive(false);

    // The old reference is released before the new server is looked up. When the lookup fails, the
    // component therefore ends with no server at all and does not fall back to the one that has
    // quit.
    EXPECT_THROW(application.SetActive(true), EOleSysError);
    EXPECT_FALSE(application.GetActive());
    EXPECT_EQ(application.GetDispatch(), nullptr);
    EXPECT_EQ(server->RefCount(), 1u) << "the quit server's reference is given back";
    EXPECT_EQ(oldWorkbooks->GetOwner(), &application) << "wrappers handed out stay valid";
    EXPECT_THROW(application.GetWorkbooks(), Exception) << "the old server's workbooks are not handed out";
}

TEST(DispServer, UnregisteredProgIdRaisesTheLookupErrorAndLeavesTheComponentCreated)
{
    const ScopedPrefix prefix;
    if (quillmark::ole::FindProgId("Excel.Application"))
        GTEST_SKIP() << "Excel.Application is registered in this system's registry";
    TExcelApplication application(nullptr);
    // Written as try and catch because the code, message and details of the exception are
    // examined, which EXPECT_THROW does not allow.
    try {
        application.SetActive(true);
        FAIL() << "no exception";
    } catch (const EOleSysError& anError) {
        EXPECT_TRUE(FAILED(anError.ErrorCode()));
        EXPECT_EQ(anError.Message(), quillmark::ole::SystemErrorMessage(anError.ErrorCode()));
        // Beside the system's text: which ProgID was looked for, and in which prefix.
        EXPECT_EQ(anError.Details(),
                  (std::vector<TExceptionDetail>{
                      {"activation", "ProgID \"Excel.Application\" is not registered in " + prefix.Place()}}));
    }
    EXPECT_FALSE(application.GetActive());
    EXPECT_EQ(application.GetDispatch(), nullptr);
    EXPECT_EQ(application.GetHResult(), S_OK) << "the lookup's failure is not a call of the component";
}

TEST(DispServer, FailedCreationKeepsItsHResultAndRaisesWithIt)
{
    const ScopedPrefix prefix;
    const CLSID missingClass = {0x1f2e3d4c, 0x5b6a, 0x4978, {0x86, 0x95, 0xa4, 0xb3, 0xc2, 0xd1, 0xe0, 0xf0}};
    // Registration succeeds although the module does not exist. The ProgID lookup therefore works
    // and the failure arises one step later, when the object is to be created.
    ASSERT_EQ(quillmark::ole::RegisterInprocServer(missingClass, "Quillmark.MissingModule", "/nonexistent/module.so"),
              S_OK);
#ifdef _WIN32
    // A rooted path without a drive names the current drive.
    const std::string registeredModule =
        std::filesystem::absolute("/nonexistent/module.so").lexically_normal().string();
#else
    const std::string registeredModule = "/nonexistent/module.so";
#endif
    TDispServer server(nullptr);
    server.SetServerName("Quillmark.MissingModule");
    try {
        server.SetActive(true);
        FAIL() << "no exception";
    } catch (const EOleSysError&) {
        // This handler stands ahead of the general one so that a lookup error is told apart from a
        // creation error and fails the test.
        FAIL() << "the ProgID is registered: the failure belongs to the creation";
    } catch (const Exception& anError) {
        // The text needs 19 bytes: 10 for "HResult = ", 8 hexadecimal digits and the terminator.
        // The cast is there because HRESULT is signed and %X expects an unsigned value.
        char expected[32];
        std::snprintf(expected, sizeof expected, "HResult = %08X", static_cast<unsigned>(server.GetHResult()));
        EXPECT_TRUE(FAILED(server.GetHResult()));
        EXPECT_EQ(anError.Message(), expected);
        EXPECT_EQ(anError.Details(), (std::vector<TExceptionDetail>{
                                         {"activation", "ProgID \"Quillmark.MissingModule\" in " + prefix.Place() +
                                                            ": class {1F2E3D4C-5B6A-4978-8695-A4B3C2D1E0F0}, module " +
                                                            registeredModule + ", which is missing"}}));
    }
    EXPECT_FALSE(server.GetActive());
    EXPECT_EQ(server.GetDispatch(), nullptr);
    quillmark::ole::UnregisterInprocServer(missingClass, "Quillmark.MissingModule"); // the registry outlives the test
}

TEST(PublishedProperties, ServerComponentsListTheirsInDeclaredOrder)
{
    // The size is asserted first, so the indexing below stays within the list.
    ASSERT_EQ(TDispServer::PublishedProperties.size(), 3u);
    EXPECT_EQ(TDispServer::PublishedProperties[0].Name, "Active");
    EXPECT_EQ(TDispServer::PublishedProperties[1].Name, "ServerName");
    EXPECT_EQ(TDispServer::PublishedProperties[2].Name, "Visible");
    // The list holds only what the class itself adds; Active, ServerName and Visible are found in
    // the base class's list and are not repeated here.
    ASSERT_EQ(TExcelApplication::PublishedProperties.size(), 1u);
    EXPECT_EQ(TExcelApplication::PublishedProperties[0].Name, "WorkBooks");
    EXPECT_FALSE(TExcelApplication::PublishedProperties[0].Writable);
}
