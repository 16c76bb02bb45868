#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/Ole.h"
#include "tests/Platform/Ole/TemporaryPrefix.h"

namespace {

using quillmark::ole::ComPtr;
using quillmark::testing::TemporaryPrefix;

// The class of the counting test server module.
constexpr CLSID kCounterClass = {0x5A1E0001, 0x1234, 0x4ABC, {0x8D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
constexpr CLSID kOtherClass = {0x5A1E0002, 0x1234, 0x4ABC, {0x8D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};

bool IsLoaded(const char* aModule) {
  void* handle = dlopen(aModule, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) {
    dlclose(handle);
  }
  return handle != nullptr;
}

long LiveCounterObjects() {
  void* handle = dlopen(TEST_COUNTER_SERVER, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) {
    return -1;
  }
  long (*count)() = nullptr;
  void* symbol = dlsym(handle, "TestCounterLiveObjects");
  std::memcpy(&count, &symbol, sizeof count);
  const long live = count != nullptr ? count() : -1;
  dlclose(handle);
  return live;
}

class ActivationTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  void TearDown() override { CoUninitialize(); }

  HRESULT Create(REFCLSID aClass, REFIID anIid, ComPtr<IUnknown>& anObject,
                 DWORD aContext = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER) {
    return CoCreateInstance(aClass, nullptr, aContext, anIid, anObject.ReleaseAndGetVoidAddressOf());
  }

  TemporaryPrefix FPrefix;
};

TEST_F(ActivationTest, ProgIdLookupFindsTheRegisteredClassWhateverTheCase) {
  ASSERT_EQ(quillmark::ole::RegisterInprocServer(kCounterClass, "Quillmark.TestCounter", TEST_COUNTER_SERVER), S_OK);
  for (const char16_t* name : {u"Quillmark.TestCounter", u"quillmark.testcounter"}) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(name, &clsid), S_OK);
    EXPECT_TRUE(clsid == kCounterClass);
  }
}

TEST_F(ActivationTest, UnknownOrMalformedProgIdIsAnInvalidClassString) {
  FPrefix.Write("registry/progid/Broken.Entry", "not a guid\n");
  FPrefix.Write("secret", "{5A1E0001-1234-4ABC-8D01-020304050607}\n");  // outside the registry
  for (const char16_t* name : {u"Excel.Application", u"Broken.Entry", u"../../secret", u"", u"a/b"}) {
    CLSID clsid = kCounterClass;
    EXPECT_EQ(CLSIDFromProgID(name, &clsid), CO_E_CLASSSTRING);
    EXPECT_TRUE(clsid == CLSID_NULL);
  }
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
}

TEST_F(ActivationTest, CreatesAnObjectOfARegisteredModule) {
  ASSERT_EQ(quillmark::ole::RegisterInprocServer(kCounterClass, nullptr, TEST_COUNTER_SERVER), S_OK);
  ComPtr<IUnknown> object;
  ASSERT_EQ(Create(kCounterClass, IID_IUnknown, object), S_OK);
  ASSERT_TRUE(object);
  EXPECT_EQ(LiveCounterObjects(), 1);
  object.Reset();
  EXPECT_EQ(LiveCounterObjects(), 0);
}

TEST_F(ActivationTest, PassesOnRefusalsAndLeavesTheResultNull) {
  ASSERT_EQ(quillmark::ole::RegisterInprocServer(kCounterClass, nullptr, TEST_COUNTER_SERVER), S_OK);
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
    void* object = &FPrefix;  // anything not null, to see it cleared
    EXPECT_EQ(CoCreateInstance(refusal.clsid, nullptr, CLSCTX_INPROC_SERVER, refusal.iid, &object),
              refusal.expected)
        << refusal.name;
    EXPECT_EQ(object, nullptr) << refusal.name;
  }
  EXPECT_EQ(LiveCounterObjects(), 0);  // the object made for the refused interface is gone
}

TEST_F(ActivationTest, AnswersAsComDoesWhenNoServerCanBeReached) {
  constexpr CLSID kMissingModule = {0x5A1E0003, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  constexpr CLSID kNoEntryPoint = {0x5A1E0004, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  constexpr CLSID kUnregistered = {0x5A1E0005, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  ASSERT_EQ(quillmark::ole::RegisterInprocServer(kMissingModule, nullptr,
                                                 (FPrefix.Path() / "missing.so").c_str()), S_OK);
  ASSERT_EQ(quillmark::ole::RegisterInprocServer(kNoEntryPoint, nullptr, TEST_MODULE_WITHOUT_ENTRY_POINTS), S_OK);
  ASSERT_EQ(quillmark::ole::RegisterInprocServer(kCounterClass, nullptr, TEST_COUNTER_SERVER), S_OK);
  // Entries another tool wrote: a relative name (the loader would search the library path and
  // the current folder for it), a FIFO (the loader would wait forever) and a folder.
  constexpr CLSID kRelativeModule = {0x5A1E0006, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  constexpr CLSID kFifoModule = {0x5A1E0007, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  constexpr CLSID kFolderModule = {0x5A1E0008, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  const auto writeEntry = [this](REFCLSID aClsid, const std::string& aModule) {
    FPrefix.Write("registry/clsid/" + quillmark::ole::GuidToString(aClsid) + "/InprocServer32", aModule + "\n");
  };
  constexpr CLSID kLibraryPathModule = {0x5A1E0009, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  writeEntry(kRelativeModule, "./" + std::filesystem::path(TEST_COUNTER_SERVER).filename().string());
  writeEntry(kLibraryPathModule, "libc.so.6");
  ASSERT_EQ(mkfifo((FPrefix.Path() / "fifo.so").c_str(), 0644), 0);
  writeEntry(kFifoModule, (FPrefix.Path() / "fifo.so").string());
  writeEntry(kFolderModule, FPrefix.Path().string());
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(TEST_COUNTER_SERVER).parent_path());
  const struct {
    const char* name;
    const CLSID& clsid;
    DWORD context;
    HRESULT expected;
  } failures[] = {
      {"unregistered class", kUnregistered, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
      {"module file missing", kMissingModule, CLSCTX_INPROC_SERVER, CO_E_DLLNOTFOUND},
      {"module named relatively, found in the current folder", kRelativeModule, CLSCTX_INPROC_SERVER,
       REGDB_E_CLASSNOTREG},
      {"module named as the loader's search path has it", kLibraryPathModule, CLSCTX_INPROC_SERVER,
       REGDB_E_CLASSNOTREG},
      {"module that is a FIFO", kFifoModule, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
      {"module that is a folder", kFolderModule, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
      {"module without DllGetClassObject", kNoEntryPoint, CLSCTX_INPROC_SERVER, CO_E_ERRORINDLL},
      {"out-of-process server only", kCounterClass, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
  };
  for (const auto& failure : failures) {
    ComPtr<IUnknown> object;
    EXPECT_EQ(Create(failure.clsid, IID_IUnknown, object, failure.context), failure.expected) << failure.name;
    EXPECT_FALSE(object) << failure.name;
  }
  std::filesystem::current_path(previous);
  EXPECT_EQ(CoCreateInstance(kCounterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_INVALIDARG);
}

TEST_F(ActivationTest, NeedsAnInitialisedThread) {
  ASSERT_EQ(quillmark::ole::RegisterInprocServer(kCounterClass, nullptr, TEST_COUNTER_SERVER), S_OK);
  CoUninitialize();
  ComPtr<IUnknown> object;
  EXPECT_EQ(Create(kCounterClass, IID_IUnknown, object), CO_E_NOTINITIALIZED);
  EXPECT_FALSE(object);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);  // for TearDown
}

TEST_F(ActivationTest, ModulesStayLoadedUntilTheLastUninitialiseFindsThemUnused) {
  ASSERT_EQ(quillmark::ole::RegisterInprocServer(kCounterClass, nullptr, TEST_COUNTER_SERVER), S_OK);
  ComPtr<IUnknown> object;
  ASSERT_EQ(Create(kCounterClass, IID_IUnknown, object), S_OK);
  ASSERT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();  // not the last
  EXPECT_TRUE(IsLoaded(TEST_COUNTER_SERVER));
  CoUninitialize();  // the last, but an object is alive: unloading would pull its code away
  EXPECT_TRUE(IsLoaded(TEST_COUNTER_SERVER));
  object.Reset();
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();  // now unused: unloaded
  EXPECT_FALSE(IsLoaded(TEST_COUNTER_SERVER));
  ASSERT_EQ(CoInitialize(nullptr), S_OK);  // for TearDown
  ASSERT_EQ(Create(kCounterClass, IID_IUnknown, object), S_OK);  // loads again
  object.Reset();
}

TEST_F(ActivationTest, AModuleThatCannotSayItIsUnusedStaysLoaded) {
  ASSERT_EQ(quillmark::ole::RegisterInprocServer(kOtherClass, nullptr, TEST_MODULE_WITHOUT_CAN_UNLOAD_NOW), S_OK);
  ComPtr<IUnknown> object;
  EXPECT_EQ(Create(kOtherClass, IID_IUnknown, object), CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_TRUE(IsLoaded(TEST_MODULE_WITHOUT_CAN_UNLOAD_NOW)) << "activation loaded it";
  CoFreeUnusedLibraries();
  EXPECT_TRUE(IsLoaded(TEST_MODULE_WITHOUT_CAN_UNLOAD_NOW));
  CoUninitialize();  // the last
  EXPECT_TRUE(IsLoaded(TEST_MODULE_WITHOUT_CAN_UNLOAD_NOW)) << "objects it made may still be alive";
  ASSERT_EQ(CoInitialize(nullptr), S_OK);  // for TearDown
}

}  // namespace
