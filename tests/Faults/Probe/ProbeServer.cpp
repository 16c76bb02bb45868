// A tiny in-process server for the fault module's own tests: one object class whose members
// hand out objects in each way an answer can (result, out argument, reference into its own
// storage), count what they did, and tell whether an argument is one of its own objects.
//   1 Child (get)         a new probe object
//   2 Number (get)        VT_I4 42
//   3 Touch (method)      counts one action; answers the count as VT_I4
//   4 FillOut (method)    counts one action; stores a new probe object through its VT_BYREF VT_DISPATCH argument
//   5 KeptChild (get)     VT_BYREF VT_DISPATCH referring to a child the object keeps
//   6 IsProbe (method)    VT_BOOL: whether its VT_DISPATCH argument is a probe object itself
//   7 UnknownChild (get)  a new probe object as VT_UNKNOWN
//   8 KeptVariant (get)   VT_BYREF VT_VARIANT referring to a variant the object keeps, holding a child
#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/Ole.h"
#include "tests/Support/TestComObject.h"

#include <dlfcn.h>

#include <filesystem>
#include <set>

#define PROBE_EXPORT __attribute__((visibility("default")))

namespace {

// {0D5B7E21-3F6A-4C88-A1D2-7E94B0C35F18}
constexpr CLSID CLSID_ProbeServer = {0x0D5B7E21, 0x3F6A, 0x4C88, {0xA1, 0xD2, 0x7E, 0x94, 0xB0, 0xC3, 0x5F, 0x18}};

long gActions = 0;
long gLocks = 0;
std::set<const void*>& LiveProbes()
{
    static std::set<const void*> probes;
    return probes;
}

class ProbeObject final : public quillmark::test::TestDispatchObject {
public:
    static IDispatch* Create() { return new ProbeObject(); }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS* pDispParams,
                                     VARIANT* pVarResult, EXCEPINFO*, UINT*) override
    {
        switch (dispIdMember) {
        case 1: return Answer(pVarResult, VT_DISPATCH, [](VARIANT& aResult) { aResult.pdispVal = Create(); });
        case 2: return Answer(pVarResult, VT_I4, [](VARIANT& aResult) { aResult.lVal = 42; });
        case 3:
            ++gActions;
            return pVarResult == nullptr ? S_OK
                                         : Answer(pVarResult, VT_I4, [](VARIANT& aResult) { aResult.lVal = gActions; });
        case 4:
            if (pDispParams->cArgs != 1 || pDispParams->rgvarg[0].vt != (VT_BYREF | VT_DISPATCH)) {
                return DISP_E_TYPEMISMATCH;
            }
            ++gActions;
            *pDispParams->rgvarg[0].ppdispVal = Create();
            return S_OK;
        case 5:
            if (FKept == nullptr) {
                FKept = Create();
            }
            return Answer(pVarResult, VT_BYREF | VT_DISPATCH, [this](VARIANT& aResult) { aResult.ppdispVal = &FKept; });
        case 6: {
            if (pDispParams->cArgs != 1 || pDispParams->rgvarg[0].vt != VT_DISPATCH) {
                return DISP_E_TYPEMISMATCH;
            }
            const bool probe = LiveProbes().count(pDispParams->rgvarg[0].pdispVal) != 0;
            return Answer(pVarResult, VT_BOOL,
                          [probe](VARIANT& aResult) { aResult.boolVal = probe ? VARIANT_TRUE : VARIANT_FALSE; });
        }
        case 7: return Answer(pVarResult, VT_UNKNOWN, [](VARIANT& aResult) { aResult.punkVal = Create(); });
        case 8:
            if (FKeptVariant.vt == VT_EMPTY) {
                FKeptVariant.vt = VT_DISPATCH;
                FKeptVariant.pdispVal = Create();
            }
            return Answer(pVarResult, VT_BYREF | VT_VARIANT,
                          [this](VARIANT& aResult) { aResult.pvarVal = &FKeptVariant; });
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    ProbeObject() { LiveProbes().insert(static_cast<IDispatch*>(this)); }
    ~ProbeObject() override
    {
        if (FKept != nullptr) {
            FKept->Release();
        }
        VariantClear(&FKeptVariant);
        LiveProbes().erase(static_cast<IDispatch*>(this));
    }

    template <class Fill>
    static HRESULT Answer(VARIANT* aResult, VARTYPE aKind, Fill aFill)
    {
        if (aResult == nullptr) {
            return S_OK;
        }
        VariantClear(aResult);
        aResult->vt = aKind;
        aFill(*aResult);
        return S_OK;
    }

    IDispatch* FKept = nullptr;
    VARIANT FKeptVariant{};
};

class ProbeFactory final : public quillmark::test::TestComObject<IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override
    {
        *ppvObject = nullptr;
        if (pUnkOuter != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        IDispatch* probe = ProbeObject::Create();
        const HRESULT answer = probe->QueryInterface(riid, ppvObject);
        probe->Release();
        return answer;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override
    {
        gLocks += fLock ? 1 : -1;
        return S_OK;
    }
};

std::filesystem::path OwnPath()
{
    Dl_info info{};
    dladdr(reinterpret_cast<const void*>(&OwnPath), &info);
    return info.dli_fname == nullptr ? std::filesystem::path() : std::filesystem::absolute(info.dli_fname);
}

} // namespace

extern "C" PROBE_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    if (!(rclsid == CLSID_ProbeServer)) {
        *ppv = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return quillmark::test::HandOutNew<ProbeFactory>(riid, ppv);
}

extern "C" PROBE_EXPORT HRESULT DllCanUnloadNow()
{
    return quillmark::test::LiveTestComObjects() == 0 && gLocks == 0 ? S_OK : S_FALSE;
}

extern "C" PROBE_EXPORT HRESULT DllRegisterServer()
{
    return quillmark::ole::RegisterInprocServer(CLSID_ProbeServer, "Excel.Application", OwnPath().c_str());
}

extern "C" PROBE_EXPORT HRESULT DllUnregisterServer()
{
    return quillmark::ole::UnregisterInprocServer(CLSID_ProbeServer, "Excel.Application");
}

extern "C" PROBE_EXPORT long ProbeServerActions() { return gActions; }
extern "C" PROBE_EXPORT long ProbeServerLiveObjects() { return quillmark::test::LiveTestComObjects(); }
