/*
 * Tests how COM activation finds, loads, refuses and unloads in-process server modules. Each test
 * registers classes in a temporary prefix or, for malformed entries, writes the registry files
 * directly, then looks up a ProgID or creates an object and checks both the code and the cleared
 * output. The fixture holds one COM initialisation per test, and a test that gives it up must take
 * it again before TearDown. Object counts and load checks on the modules show whether anything was
 * left behind.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstring>

#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/Ole.h"
#include "tests/Platform/Ole/TemporaryPrefix.h"
#include "tests/Support/LoadedModule.h"
#include "tests/Support/OleString.h"
#include "tests/Support/RunningUnderWine.h"

namespace {

using quillmark::ole::ComPtr;
using quillmark::test::OleString;
using quillmark::test::TemporaryPrefix;

// The class of the counting test server module.
constexpr CLSID kCounterClass = {0x5A1E0001, 0x1234, 0x4ABC, {0x8D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
// Registered for modules that refuse to make it, so activation gets as far as loading the module
// and the refusal comes from there.
constexpr CLSID kOtherClass = {0x5A1E0002, 0x1234, 0x4ABC, {0x8D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
constexpr CLSID kMissingModule = {0x5A1E0003, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr CLSID kNoEntryPoint = {0x5A1E0004, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr const char* kCounterProgId = "Quillmark.TestCounter";

bool IsLoaded(const char* aModule) { return quillmark::test::IsModuleLoaded(aModule); }

long LiveCounterObjects()
{
    using Count = long (*)();
    // Looks the counter up in the module as already loaded. A missing entry gives -1, so a check
    // for 0 live objects cannot pass merely because the counter was not found.
    const Count count = quillmark::test::LoadedModuleEntry<Count>(TEST_COUNTER_SERVER, "TestCounterLiveObjects");
    return count != nullptr ? count() : -1;
}

class ActivationTest : public ::testing::Test {
protected:
    // S_OK, not S_FALSE, is required: S_FALSE would mean that an earlier test on this thread left
    // an initialisation unbalanced.
    void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
    // The prefix takes its registry files along; the Windows registry keeps what it is given.
    void TearDown() override
    {
        CoUninitialize();
        for (const CLSID* registered : {&kCounterClass, &kOtherClass, &kMissingModule, &kNoEntryPoint}) {
            // The result is ignored because a test registers only some of these classes, or none.
            quillmark::ole::UnregisterInprocServer(*registered, kCounterProgId);
        }
    }

    HRESULT Create(REFCLSID aClass, REFIID anIid, ComPtr<IUnknown>& anObject,
                   DWORD aContext = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER)
    {
        // The pointer lets go of what it held before the call fills it, so one ComPtr can serve
        // several activations.
        return CoCreateInstance(aClass, nullptr, aContext, anIid, anObject.ReleaseAndGetVoidAddressOf());
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the prefix is in place
    // for the whole test, the unregistering included.
    TemporaryPrefix FPrefix;
};

TEST_F(ActivationTest, ProgIdLookupFindsTheRegisteredClassWhateverTheCase)
{
    ASSERT_EQ(quillmark::ole::RegisterInprocServer(kCounterClass, kCounterProgId, TEST_COUNTER_SERVER), S_OK);
    for (const OLECHAR* name : {OLESTR("Quillmark.TestCounter"), OLESTR("quillmark.testcounter")}) {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(name, &clsid), S_OK);
        EXPECT_TRUE(clsid == kCounterClass);
    }
}

TEST_F(ActivationTest, UnknownProgIdIsAnInvalidClassString)
{
    for (const OLECHAR* name : {OLESTR("Quillmark.NotRegistered"), OLESTR("../../secret"), OLESTR(""), OLESTR("a/b")}) {
        // Starts as a real class so that the comparison with CLSID_NULL proves the failed lookup
        // cleared it.
        CLSID clsid = kCounterClass;
        EXPECT_EQ(CLSIDFromProgID(name, &clsid), CO_E_CLASSSTRING);
        EXPECT_TRUE(clsid == CLSID_NULL);
    }
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
}

#ifndef _WIN32
TEST_F(ActivationTest, PrefixEntryThatIsNoGuidOrLiesOutsideTheRegistryIsAnInvalidClassString)
{
    FPrefix.Write("registry/progid/Broken.Entry", "not a guid\n");
    // From registry/progid, the name ../../secret leads to exactly this file. Its content is a
    // well-formed GUID, that of kCounterClass, so a lookup that followed the path would succeed;
    // only the location can be the ground for refusal.
    FPrefix.Write("secret", "{5A1E0001-1234-4ABC-8D01-020304050607}\n"); // outside the registry
    for (const OLECHAR* name : {OLESTR("Broken.Entry"), OLESTR("../../secret")}) {
        CLSID clsid = kCounterClass;
        EXPECT_EQ(CLSIDFromProgID(name, &clsid), CO_E_CLASSSTRING);
        EXPECT_TRUE(clsid == CLSID_NULL);
    }
}
#endif

TEST_F(ActivationTest, CreatesAnObjectOfARegisteredModule)
{
    // No ProgID is given, since activation here goes by CLSID alone.
    ASSERT_EQ(quillmark::ole::RegisterInprocServer(kCounterClass, nullptr, TEST_COUNTER_SERVER), S_OK);
    ComPtr<IUnknown> object;
    ASSERT_EQ(Create(kCounterClass, IID_IUnknown, object), S_OK);
    ASSERT_TRUE(object);
    EXPECT_EQ(LiveCounterObjects(), 1);
    object.Reset();
    // Releasing the only reference destroys the object, while the module has to remain loaded for
    // the counter to answer 0 and not -1.
    EXPECT_EQ(LiveCounterObjects(), 0);
}

TEST_F(ActivationTest, PassesOnRefusalsAndLeavesTheResultNull)
{
    ASSERT_EQ(quillmark::ole::RegisterInprocServer(kCounterClass, nullptr, TEST_COUNTER_SERVER), S_OK);
    // Both classes name the same module file, so loading works for each and the two rows differ
    // only in what is refused: the class, or the interface of an object already made.
    ASSERT_EQ(quillmark::ole::RegisterInprocServer(kOtherClass, nullptr, TEST_COUNTER_SERVER), S_OK);
    const struct {
        const char* name;
        const CLSID& clsid;
        const IID& iid;
        HRESULT expected;
    } refusals[] = {
        {"interface the object lacks", kCounterClass, IID_IDispatch, E_NOINTERFACE},
        {"class the module does not make", kOtherClass, IID_IUnknown, CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const auto& refusal : refusals) {
        void* object = &FPrefix; // anything not null, to see it cleared
        EXPECT_EQ(CoCreateInstance(refusal.clsid, nullptr, CLSCTX_INPROC_SERVER, refusal.iid, &object),
                  refusal.expected)
            << refusal.name;
        EXPECT_EQ(object, nullptr) << refusal.name;
    }
    EXPECT_EQ(LiveCounterObjects(), 0); // the object made for the refused interface is gone
}

// One row of the failure tables below. The class is held by reference, so the constant it names
// must outlive the table.
struct ActivationFailure {
    const char* name;
    const CLSID& clsid;
    DWORD context;
    HRESULT expected;
};

TEST_F(ActivationTest, AnswersAsComDoesWhenNoServerCanBeReached)
{
    constexpr CLSID kUnregistered = {0x5A1E0005, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    ASSERT_EQ(quillmark::ole::RegisterInprocServer(kCounterClass, nullptr, TEST_COUNTER_SERVER), S_OK);
    const ActivationFailure failures[] = {
        {"unregistered class", kUnregistered, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
        {"out-of-process server only", kCounterClass, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
    };
    for (const auto& failure : failures) {
        ComPtr<IUnknown> object;
        EXPECT_EQ(Create(failure.clsid, IID_IUnknown, object, failure.context), failure.expected) << failure.name;
        EXPECT_FALSE(object) << failure.name;
    }
    // "E_POINTER: The ppv parameter is NULL."
    EXPECT_EQ(CoCreateInstance(kCounterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
}

// CO_E_DLLNOTFOUND: "Either the in-process DLL or handler DLL was not found"; CO_E_ERRORINDLL,
// "Error in the DLL", for a module that is no server.
TEST_F(ActivationTest, NamesAMissingModuleAndAModuleThatIsNoServer)
{
    if (quillmark::test::RunningUnderWine()) {
        GTEST_SKIP() << "Wine 8 answers E_ACCESSDENIED for a missing module and CO_E_DLLNOTFOUND for a "
                        "module without DllGetClassObject";
    }
    // Nothing is written at this path, so the registration is valid while the file it names does
    // not exist.
    ASSERT_EQ(quillmark::ole::RegisterInprocServer(kMissingModule, nullptr, FPrefix.Path() / "missing.dll"), S_OK);
    ASSERT_EQ(quillmark::ole::RegisterInprocServer(kNoEntryPoint, nullptr, TEST_MODULE_WITHOUT_ENTRY_POINTS), S_OK);
    const ActivationFailure failures[] = {
        {"module file missing", kMissingModule, CLSCTX_INPROC_SERVER, CO_E_DLLNOTFOUND},
        {"module without DllGetClassObject", kNoEntryPoint, CLSCTX_INPROC_SERVER, CO_E_ERRORINDLL},
    };
    for (const auto& failure : failures) {
        ComPtr<IUnknown> object;
        EXPECT_EQ(Create(failure.clsid, IID_IUnknown, object, failure.context), failure.expected) << failure.name;
        EXPECT_FALSE(object) << failure.name;
    }
}

#ifndef _WIN32
// Entries another tool wrote into the prefix: a relative name (the loader would search the
// library path and the current folder for it), a FIFO (the loader would wait forever) and a
// folder. The system's registry has no such entries for this layer to refuse.
TEST_F(ActivationTest, PrefixEntryNamingNoModuleFileIsAnUnregisteredClass)
{
    constexpr CLSID kRelativeModule = {0x5A1E0006, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    constexpr CLSID kFifoModule = {0x5A1E0007, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    constexpr CLSID kFolderModule = {0x5A1E0008, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    constexpr CLSID kLibraryPathModule = {0x5A1E0009, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    // Writes the entry file directly instead of going through RegisterInprocServer, so that the
    // reading side alone has to cope with the odd module names.
    const auto writeEntry = [this](REFCLSID aClsid, const std::string& aModule) {
        FPrefix.Write("registry/clsid/" + quillmark::ole::GuidToString(aClsid) + "/InprocServer32", aModule + "\n");
    };
    writeEntry(kRelativeModule, "./" + std::filesystem::path(TEST_COUNTER_SERVER).filename().string());
    writeEntry(kLibraryPathModule, "libc.so.6");
    // Asserted before the current folder changes, so that an early return here leaves the process
    // where it was.
    ASSERT_EQ(mkfifo((FPrefix.Path() / "fifo.so").c_str(), 0644), 0);
    writeEntry(kFifoModule, (FPrefix.Path() / "fifo.so").string());
    writeEntry(kFolderModule, FPrefix.Path().string());
    const std::filesystem::path previous = std::filesystem::current_path();
    // Makes the relative name point at a real, loadable server. Without this the first row could
    // fail merely because no such file was found.
    std::filesystem::current_path(std::filesystem::path(TEST_COUNTER_SERVER).parent_path());
    const ActivationFailure failures[] = {
        {"module named relatively, found in the current folder", kRelativeModule, CLSCTX_INPROC_SERVER,
         REGDB_E_CLASSNOTREG},
        {"module named as the loader's search path has it", kLibraryPathModule, CLSCTX_INPROC_SERVER,
         REGDB_E_CLASSNOTREG},
        {"module that is a FIFO", kFifoModule, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
        {"module that is a folder", kFolderModule, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
    };
    for (const auto& failure : failures) {
        ComPtr<IUnknown> object;
        EXPECT_EQ(Create(failure.clsid, IID_IUnknown, object, failure.context), failure.expected) << failure.name;
        EXPECT_FALSE(object) << failure.name;
    }
    // The current folder belongs to the whole process, so later tests would inherit the change.
    // The loop uses EXPECT, which does not return early, so a failed row still gets here.
    std::filesystem::current_path(previous);
}
#endif

TEST_F(ActivationTest, NeedsAnInitialisedThread)
{
    ASSERT_EQ(quillmark::ole::RegisterInprocServer(kCounterClass, nullptr, TEST_COUNTER_SERVER), S_OK);
    // Gives up the initialisation from SetUp, the only one on this thread, so the registered class
    // is refused for the lack of it.
    CoUninitialize();
    ComPtr<IUnknown> object;
    EXPECT_EQ(Create(kCounterClass, IID_IUnknown, object), CO_E_NOTINITIALIZED);
    EXPECT_FALSE(object);
    ASSERT_EQ(CoInitialize(nullptr), S_OK); // for TearDown
}

// When a module is unloaded is each COM's own policy (Windows documents that CoUninitialize
// unloads every module the thread loaded, used or not); this layer's keeps a module whose
// objects are alive.
TEST_F(ActivationTest, ThisLayerKeepsModulesLoadedUntilTheLastUninitialiseFindsThemUnused)
{
#ifdef _WIN32
    GTEST_SKIP() << "the system's COM decides when it unloads a module";
#endif
    ASSERT_EQ(quillmark::ole::RegisterInprocServer(kCounterClass, nullptr, TEST_COUNTER_SERVER), S_OK);
    ComPtr<IUnknown> object;
    ASSERT_EQ(Create(kCounterClass, IID_IUnknown, object), S_OK);
    // S_FALSE reports that the thread was already initialised. It still counts, so two
    // CoUninitialize calls are now needed: the first goes from 2 to 1, the second from 1 to 0.
    ASSERT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize(); // not the last
    EXPECT_TRUE(IsLoaded(TEST_COUNTER_SERVER));
    CoUninitialize(); // the last, but an object is alive: unloading would pull its code away
    EXPECT_TRUE(IsLoaded(TEST_COUNTER_SERVER));
    // Released while COM is uninitialised, which works because the module holding the object's
    // code is still loaded. It stays loaded until another last CoUninitialize looks again.
    object.Reset();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize(); // now unused: unloaded
    EXPECT_FALSE(IsLoaded(TEST_COUNTER_SERVER));
    ASSERT_EQ(CoInitialize(nullptr), S_OK);                       // for TearDown
    // Shows that unloading leaves the registration usable and the module can be loaded a second
    // time.
    ASSERT_EQ(Create(kCounterClass, IID_IUnknown, object), S_OK); // loads again
    object.Reset();
}

TEST_F(ActivationTest, AModuleThatCannotSayItIsUnusedStaysLoaded)
{
#ifdef _WIN32
    GTEST_SKIP() << "the system's COM decides when it unloads a module (Windows documents such a module as "
                    "unloaded at CoUninitialize; Wine 8 refuses to load it at all)";
#endif
    ASSERT_EQ(quillmark::ole::RegisterInprocServer(kOtherClass, nullptr, TEST_MODULE_WITHOUT_CAN_UNLOAD_NOW), S_OK);
    ComPtr<IUnknown> object;
    // The refusal comes from the module itself, so it has been loaded although no object was made.
    // The checks below thus concern a module kept without any live object.
    EXPECT_EQ(Create(kOtherClass, IID_IUnknown, object), CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_TRUE(IsLoaded(TEST_MODULE_WITHOUT_CAN_UNLOAD_NOW)) << "activation loaded it";
    // Asks for unused modules to be dropped while COM is still initialised; the last
    // CoUninitialize below is the second occasion, and the module has to survive both.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(IsLoaded(TEST_MODULE_WITHOUT_CAN_UNLOAD_NOW));
    CoUninitialize(); // the last
    EXPECT_TRUE(IsLoaded(TEST_MODULE_WITHOUT_CAN_UNLOAD_NOW)) << "objects it made may still be alive";
    ASSERT_EQ(CoInitialize(nullptr), S_OK); // for TearDown
}

} // namespace
