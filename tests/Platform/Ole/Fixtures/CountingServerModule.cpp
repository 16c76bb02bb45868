// A minimal in-process server module for the activation tests: one class whose
// objects count themselves, the four entry points, and a count the tests read.
#include <dlfcn.h>

#include <atomic>

#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/Ole.h"

namespace {

// {5A1E0001-1234-4ABC-8D01-020304050607}
constexpr CLSID kCounterClass = {0x5A1E0001, 0x1234, 0x4ABC, {0x8D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
constexpr const char* kCounterProgId = "Quillmark.TestCounter";

std::atomic<long> gLiveObjects{0};
std::atomic<long> gServerLocks{0};

class CountedObject final : public IUnknown {
 public:
  CountedObject() { ++gLiveObjects; }
  CountedObject(const CountedObject&) = delete;
  CountedObject& operator=(const CountedObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
    if (ppvObject == nullptr) {
      return E_POINTER;
    }
    if (riid == IID_IUnknown) {
      *ppvObject = this;
      AddRef();
      return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++FReferences; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --FReferences;
    if (left == 0) {
      delete this;
    }
    return left;
  }

 private:
  ~CountedObject() { --gLiveObjects; }
  std::atomic<ULONG> FReferences{1};
};

class CounterFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
    if (ppvObject == nullptr) {
      return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppvObject = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
  }
  // The factory is a static object: its references keep nothing alive.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
    if (ppvObject == nullptr) {
      return E_POINTER;
    }
    *ppvObject = nullptr;
    if (pUnkOuter != nullptr) {
      return CLASS_E_NOAGGREGATION;
    }
    auto* object = new CountedObject;
    const HRESULT result = object->QueryInterface(riid, ppvObject);
    object->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override {
    gServerLocks += fLock ? 1 : -1;
    return S_OK;
  }
};

CounterFactory gFactory;

const char* ThisModulePath() {
  Dl_info info{};
  return dladdr(reinterpret_cast<void*>(&DllGetClassObject), &info) != 0 ? info.dli_fname : nullptr;
}

}  // namespace

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) {
    return E_POINTER;
  }
  *ppv = nullptr;
  if (!(rclsid == kCounterClass)) {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return gFactory.QueryInterface(riid, ppv);
}

HRESULT DllCanUnloadNow() { return gLiveObjects == 0 && gServerLocks == 0 ? S_OK : S_FALSE; }

HRESULT DllRegisterServer() {
  return quillmark::ole::RegisterInprocServer(kCounterClass, kCounterProgId, ThisModulePath());
}

HRESULT DllUnregisterServer() {
  return quillmark::ole::UnregisterInprocServer(kCounterClass, kCounterProgId);
}

extern "C" long TestCounterLiveObjects() { return gLiveObjects; }
