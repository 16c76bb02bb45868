// A minimal in-process server module for the activation tests: one class whose objects are
// counted (TestComObject), the four entry points, and the count the tests read.
#include <atomic>

#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/Ole.h"
#include "tests/Support/TestComObject.h"

namespace {

// {5A1E0001-1234-4ABC-8D01-020304050607}
constexpr CLSID kCounterClass = {0x5A1E0001, 0x1234, 0x4ABC, {0x8D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
constexpr const char* kCounterProgId = "Quillmark.TestCounter";

// Atomic because COM may call from several threads. Its address also serves to find this module's
// file when registering.
std::atomic<long> gServerLocks{0};

class CountedObject final : public quillmark::test::TestComObject<IUnknown> {};

class CounterFactory final : public quillmark::test::TestComObject<IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override
    {
        // The output pointer is checked first and then cleared, so a caller that is refused below
        // finds null there and not a stale value.
        if (ppvObject == nullptr) {
            return E_POINTER;
        }
        *ppvObject = nullptr;
        if (pUnkOuter != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        return quillmark::test::HandOutNew<CountedObject>(riid, ppvObject);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override
    {
        // Locks nest: two locks and one unlock leave 1, which keeps the module loaded even with no
        // object alive.
        gServerLocks += fLock ? 1 : -1;
        return S_OK;
    }
};

long LiveCountedObjects()
{
    return quillmark::test::LiveTestComObjects(); // the objects, and a factory while one is held
}

} // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    // Checked before a factory is made, so asking for another class creates nothing.
    if (!(rclsid == kCounterClass)) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return quillmark::test::HandOutNew<CounterFactory>(riid, ppv);
}

// Both conditions are needed: a client may hold a lock without any object, or an object without a
// lock.
STDAPI DllCanUnloadNow() { return LiveCountedObjects() == 0 && gServerLocks == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer()
{
    // The variable lies inside this module, so its address leads to this module's file and not to
    // that of the test program that loaded it.
    return quillmark::ole::RegisterInprocServer(kCounterClass, kCounterProgId,
                                                quillmark::ole::ModuleFileOf(&gServerLocks));
}

STDAPI DllUnregisterServer() { return quillmark::ole::UnregisterInprocServer(kCounterClass, kCounterProgId); }

// C linkage keeps the exported name unmangled, so a test can look it up by this plain name.
extern "C" long TestCounterLiveObjects() { return LiveCountedObjects(); }
