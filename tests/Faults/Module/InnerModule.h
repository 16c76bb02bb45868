// The real server module, loaded by the wrapper itself from the path its plan names and
// unloaded when the wrapper is.
#pragma once

#include "Platform/Ole/LiveObjectsExport.h"
#include "Platform/Ole/Ole.h"

#include <filesystem>

namespace quillmark::faults {

class InnerModule {
public:
    static InnerModule& Instance();

    // S_OK when loaded (also when already); CO_E_DLLNOTFOUND or CO_E_ERRORINDLL otherwise.
    HRESULT Load(const std::filesystem::path& aModule);
    bool Loaded() const noexcept { return FHandle != nullptr; }

    HRESULT GetClassObject(REFCLSID aClsid, REFIID anIid, void** anObject) const;
    // The inner module's own DllCanUnloadNow; S_OK when it was never loaded.
    HRESULT CanUnloadNow() const;
    // The inner module's listing of its live objects, with the recording flags given before it
    // was loaded passed on at its load; nothing listed while it is not loaded, E_NOTIMPL when
    // it exports no listing.
    HRESULT ListLiveObjects(DWORD aFlags, WorkbookServerLiveObjectVisitor aVisitor, void* aContext);

    InnerModule(const InnerModule&) = delete;
    InnerModule& operator=(const InnerModule&) = delete;

private:
    InnerModule() = default;
    ~InnerModule();

    void* FHandle = nullptr;
    LPFNGETCLASSOBJECT FGetClassObject = nullptr;
    LPFNCANUNLOADNOW FCanUnloadNow = nullptr;
    LPFNWORKBOOKSERVERLIVEOBJECTS FListLiveObjects = nullptr;
    DWORD FRecordingBeforeLoad = 0;
};

} // namespace quillmark::faults
