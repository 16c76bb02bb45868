#include "tests/Faults/Module/InnerModule.h"

#include <dlfcn.h>

namespace quillmark::faults {

InnerModule& InnerModule::Instance() {
    static InnerModule module;
    return module;
}

InnerModule::~InnerModule() {
    if (FHandle != nullptr) {
        dlclose(FHandle);
    }
}

HRESULT InnerModule::Load(const std::filesystem::path& aModule) {
    if (FHandle != nullptr) {
        return S_OK;
    }
    void* handle = dlopen(aModule.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return CO_E_DLLNOTFOUND;
    }
    auto* getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(handle, "DllGetClassObject"));
    auto* canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(dlsym(handle, "DllCanUnloadNow"));
    if (getClassObject == nullptr || canUnloadNow == nullptr) {
        dlclose(handle);
        return CO_E_ERRORINDLL;
    }
    FHandle = handle;
    FGetClassObject = getClassObject;
    FCanUnloadNow = canUnloadNow;
    return S_OK;
}

HRESULT InnerModule::GetClassObject(REFCLSID aClsid, REFIID anIid, void** anObject) const {
    return FGetClassObject == nullptr ? CO_E_DLLNOTFOUND : FGetClassObject(aClsid, anIid, anObject);
}

HRESULT InnerModule::CanUnloadNow() const { return FCanUnloadNow == nullptr ? S_OK : FCanUnloadNow(); }

} // namespace quillmark::faults
