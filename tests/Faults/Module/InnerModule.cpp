/*
 * Loads the server's shared library once and forwards calls to the entry points found in it. Until
 * Load succeeds, each method has a fixed answer of its own, so callers need not ask first.
 * Recording flags given before that are held back and passed on at the load.
 */
#include "tests/Faults/Module/InnerModule.h"

#include <dlfcn.h>

namespace quillmark::faults {

InnerModule& InnerModule::Instance()
{
    static InnerModule module;
    return module;
}

InnerModule::~InnerModule()
{
    if (FHandle != nullptr) {
        dlclose(FHandle);
    }
}

HRESULT InnerModule::Load(const std::filesystem::path& aModule)
{
    // Once a module is loaded, a later path is ignored, even a different one.
    if (FHandle != nullptr) {
        return S_OK;
    }
    // RTLD_NOW makes unresolved functions fail here rather than at a later call. RTLD_LOCAL keeps
    // the library's symbols out of the global scope, which matters as both modules export the same
    // entry point names.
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
    // The members are set only after both required exports are found, so a failed load leaves the
    // object unloaded and Load can be tried again.
    FHandle = handle;
    FGetClassObject = getClassObject;
    FCanUnloadNow = canUnloadNow;
    // This export is optional: without it the load still succeeds and ListLiveObjects answers
    // E_NOTIMPL.
    FListLiveObjects = reinterpret_cast<LPFNWORKBOOKSERVERLIVEOBJECTS>(dlsym(handle, WBS_LIVE_OBJECTS_EXPORT_NAME));
    if (FListLiveObjects != nullptr && FRecordingBeforeLoad != 0) {
        FListLiveObjects(FRecordingBeforeLoad, nullptr, nullptr);
    }
    return S_OK;
}

HRESULT InnerModule::GetClassObject(REFCLSID aClsid, REFIID anIid, void** anObject) const
{
    return FGetClassObject == nullptr ? CO_E_DLLNOTFOUND : FGetClassObject(aClsid, anIid, anObject);
}

HRESULT InnerModule::CanUnloadNow() const { return FCanUnloadNow == nullptr ? S_OK : FCanUnloadNow(); }

HRESULT InnerModule::ListLiveObjects(DWORD aFlags, WorkbookServerLiveObjectVisitor aVisitor, void* aContext)
{
    if (FHandle == nullptr) {
        constexpr DWORD recording = WBS_LIVE_OBJECTS_START_RECORDING | WBS_LIVE_OBJECTS_STOP_RECORDING;
        // Before the load, only start or stop alone, or no flag, is accepted. The last nonzero
        // request wins: start followed by stop passes on just the stop.
        if ((aFlags & ~recording) != 0 || aFlags == recording) {
            return E_INVALIDARG;
        }
        if (aFlags != 0) {
            FRecordingBeforeLoad = aFlags;
        }
        return S_OK;
    }
    return FListLiveObjects == nullptr ? E_NOTIMPL : FListLiveObjects(aFlags, aVisitor, aContext);
}

} // namespace quillmark::faults
