// The census of loaded server modules: what each one's DllCanUnloadNow answers, the objects a
// listing module names, and the recording of creating calls, also in modules loaded later.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/Ole.h"
#include "Platform/Ole/ServerModules.h"
#include "tests/Platform/Ole/TemporaryPrefix.h"

namespace {

using quillmark::ole::ComPtr;
using quillmark::ole::ServerModuleCensus;
using quillmark::test::TemporaryPrefix;

// The same class id that RegsvrTest looks up as text: the bytes 0x8D and 0x01 form its fourth
// group, 8D01.
constexpr CLSID kCounterClass = {0x5A1E0001, 0x1234, 0x4ABC, {0x8D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
constexpr CLSID kOtherClass = {0x5A1E0002, 0x1234, 0x4ABC, {0x8D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
constexpr CLSID kListedClass = {0x5A1E0003, 0x1234, 0x4ABC, {0x8D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};

// Gives each test a registry of its own with three servers in it and COM initialised. FPrefix is a
// member, so the registry folder is there before SetUp and goes only after TearDown has let COM
// go.
class ServerModulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // S_OK, and not S_FALSE, says that COM was not yet initialised on this thread, so the one
        // CoUninitialize in TearDown is really the last.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(quillmark::ole::RegisterInprocServer(kCounterClass, nullptr, TEST_COUNTER_SERVER), S_OK);
        ASSERT_EQ(quillmark::ole::RegisterInprocServer(kListedClass, nullptr, TEST_LISTING_SERVER), S_OK);
        // The module does not offer this class. The registration serves to get it loaded, since a
        // creating call loads it before the class is turned down.
        ASSERT_EQ(quillmark::ole::RegisterInprocServer(kOtherClass, nullptr, TEST_MODULE_WITHOUT_CAN_UNLOAD_NOW), S_OK);
    }
    void TearDown() override
    {
        // A test may end with the recording switched on; the next one must start without it.
        quillmark::ole::SetCreatingCallsRecorded(false);
        CoUninitialize(); // the last: the modules with nothing alive go
    }

    static ComPtr<IUnknown> Create(REFCLSID aClass)
    {
        ComPtr<IUnknown> object;
        EXPECT_EQ(
            CoCreateInstance(aClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.ReleaseAndGetVoidAddressOf()),
            S_OK);
        return object;
    }

    // The census entry of aModule; fails the test when it is not there.
    static ServerModuleCensus EntryOf(const char* aModule)
    {
        const std::vector<ServerModuleCensus> census = quillmark::ole::TakeServerModuleCensus();
        const auto found = std::find_if(census.begin(), census.end(), [aModule](const ServerModuleCensus& anEntry) {
            // Compares the path as it was registered, so the entry has to carry the same text and
            // not just lead to the same file.
            return anEntry.path == aModule;
        });
        if (found == census.end()) {
            ADD_FAILURE() << aModule << " is not in the census";
            // The failure is already noted, so the empty entry merely lets the caller run on.
            return {};
        }
        return *found;
    }

    TemporaryPrefix FPrefix;
};

TEST_F(ServerModulesTest, NamesEachLoadedModuleWithItsUnloadAnswerAndWhatItLists)
{
    // This also holds after another test in the same process, provided that its TearDown has
    // unloaded the servers.
    EXPECT_TRUE(quillmark::ole::TakeServerModuleCensus().empty()) << "nothing loaded yet";
    ComPtr<IUnknown> counted = Create(kCounterClass);
    ComPtr<IUnknown> listed = Create(kListedClass);
    ComPtr<IUnknown> other;
    EXPECT_EQ(
        CoCreateInstance(kOtherClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, other.ReleaseAndGetVoidAddressOf()),
        CLASS_E_CLASSNOTAVAILABLE); // loaded all the same

    EXPECT_EQ(quillmark::ole::TakeServerModuleCensus().size(), 3U);
    const ServerModuleCensus counter = EntryOf(TEST_COUNTER_SERVER);
    // S_FALSE because counted still holds an object of this module.
    EXPECT_EQ(counter.canUnloadNow, S_FALSE);
    EXPECT_FALSE(counter.liveObjects) << "it exports no listing";
    // No value means that the module gives no answer, which differs from S_OK and S_FALSE, the
    // answers a module gives itself.
    EXPECT_FALSE(EntryOf(TEST_MODULE_WITHOUT_CAN_UNLOAD_NOW).canUnloadNow) << "it exports no DllCanUnloadNow";

    ServerModuleCensus lister = EntryOf(TEST_LISTING_SERVER);
    EXPECT_EQ(lister.canUnloadNow, S_FALSE);
    // A listing that is there may still be empty, as at the end of this test; a module without the
    // export has none at all.
    ASSERT_TRUE(lister.liveObjects);
    ASSERT_EQ(lister.liveObjects->size(), 1U);
    EXPECT_EQ(lister.liveObjects->front().kind, "Counter");
    EXPECT_EQ(lister.liveObjects->front().references, 1U);
    EXPECT_EQ(lister.liveObjects->front().createdBy, "") << "nobody asked for the calls";

    // Releasing the last object changes the answer to S_OK, but the module stays loaded and in the
    // census until COM goes.
    counted.Reset();
    listed.Reset();
    EXPECT_EQ(EntryOf(TEST_COUNTER_SERVER).canUnloadNow, S_OK);
    // An entry is a snapshot, so the listing has to be taken again to see the release.
    lister = EntryOf(TEST_LISTING_SERVER);
    EXPECT_EQ(lister.canUnloadNow, S_OK);
    ASSERT_TRUE(lister.liveObjects);
    EXPECT_TRUE(lister.liveObjects->empty());
}

TEST_F(ServerModulesTest, RecordingAskedForBeforeAModuleLoadsCoversItsFirstObject)
{
    // No server is loaded at this point, so the setting must be kept and handed to the module when
    // it loads. The two later switches reach a module that is already there.
    quillmark::ole::SetCreatingCallsRecorded(true);
    const ComPtr<IUnknown> first = Create(kListedClass);
    quillmark::ole::SetCreatingCallsRecorded(false);
    const ComPtr<IUnknown> second = Create(kListedClass);
    quillmark::ole::SetCreatingCallsRecorded(true);
    const ComPtr<IUnknown> third = Create(kListedClass);

    // The three objects are still held here; one released earlier would be missing from the
    // listing.
    const ServerModuleCensus lister = EntryOf(TEST_LISTING_SERVER);
    ASSERT_TRUE(lister.liveObjects);
    std::vector<std::string> calls;
    for (const quillmark::ole::LiveObjectEntry& object : *lister.liveObjects) {
        calls.push_back(object.createdBy);
    }
    // Listed in the order of creation, with an empty text for the object made while the recording
    // was off.
    EXPECT_EQ(calls, (std::vector<std::string>{"CreateInstance", "", "CreateInstance"}));
    EXPECT_LT(lister.liveObjects->front().serial, lister.liveObjects->back().serial);
}

} // namespace
