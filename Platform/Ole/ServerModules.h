// The in-process server modules this process loaded through activation, as a test runner asks
// after each test what they still hold: each module's DllCanUnloadNow answer and, where it
// exports WorkbookServerLiveObjects (LiveObjectsExport.h), its live objects.
//
// On Windows the system loads the modules: the census there covers the loaded modules that
// export WorkbookServerLiveObjects, and recording starts in a module at the first census or
// SetCreatingCallsRecorded after it is loaded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Ole/ComBase.h"
#include "Platform/Ole/LiveObjectsExport.h"

namespace quillmark::ole {

struct LiveObjectEntry {
    std::uint64_t serial = 0; // unique in one load of its module
    std::uint32_t references = 0;
    std::string kind;      // "Range"
    std::string createdBy; // "Cells(1, 1)"; empty when not recorded
};

struct ServerModuleCensus {
    std::string path; // the module's file, as it was loaded
    // What DllCanUnloadNow answered; nothing when the module exports none.
    std::optional<HRESULT> canUnloadNow;
    // The module's live objects; nothing when it exports no listing or the listing failed.
    std::optional<std::vector<LiveObjectEntry>> liveObjects;
};

// Every loaded server module. No module is unloaded while the census is taken; the modules'
// own objects may be created and released on other threads meanwhile.
std::vector<ServerModuleCensus> TakeServerModuleCensus();

// Tells every loaded module that lists its objects to record from now on (or no longer) the
// call that creates each object, and every module loaded later as soon as it is loaded.
void SetCreatingCallsRecorded(bool aRecorded);

} // namespace quillmark::ole

#ifdef _WIN32
#include <tlhelp32.h>

#include <cstring>

namespace quillmark::ole {
namespace detail {

inline bool& CreatingCallsRecordedSetting()
{
    static bool recorded = false;
    return recorded;
}

template <class Function>
Function ModuleExport(HMODULE aModule, const char* aName)
{
    const FARPROC address = GetProcAddress(aModule, aName);
    Function function = nullptr;
    static_assert(sizeof function == sizeof address);
    std::memcpy(&function, &address, sizeof function);
    return function;
}

inline void STDAPICALLTYPE CopyLiveObject(void* aContext, const WorkbookServerLiveObject* anObject)
{
    static_cast<std::vector<LiveObjectEntry>*>(aContext)->push_back(
        {anObject->Serial, anObject->References, anObject->Kind, anObject->CreatedBy});
}

// Calls aVisit(path, listing export, DllCanUnloadNow) for each module of the process that
// exports a listing, each held loaded meanwhile.
template <class Visit>
void ForEachListingModule(const Visit& aVisit)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return;
    }
    MODULEENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
        HMODULE held = nullptr;
        if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(entry.modBaseAddr),
                                &held)) {
            continue; // unloaded since the snapshot
        }
        const auto list = ModuleExport<LPFNWORKBOOKSERVERLIVEOBJECTS>(held, WBS_LIVE_OBJECTS_EXPORT_NAME);
        if (list != nullptr) {
            aVisit(std::string(entry.szExePath), list, ModuleExport<LPFNCANUNLOADNOW>(held, "DllCanUnloadNow"));
        }
        FreeLibrary(held);
    }
    CloseHandle(snapshot);
}

} // namespace detail

inline std::vector<ServerModuleCensus> TakeServerModuleCensus()
{
    std::vector<ServerModuleCensus> census;
    const DWORD recording = detail::CreatingCallsRecordedSetting() ? WBS_LIVE_OBJECTS_START_RECORDING : 0;
    detail::ForEachListingModule(
        [&](std::string aPath, LPFNWORKBOOKSERVERLIVEOBJECTS aList, LPFNCANUNLOADNOW aCanUnloadNow) {
            ServerModuleCensus module;
            module.path = std::move(aPath);
            if (aCanUnloadNow != nullptr) {
                module.canUnloadNow = aCanUnloadNow();
            }
            std::vector<LiveObjectEntry> objects;
            if (SUCCEEDED(aList(recording, &detail::CopyLiveObject, &objects))) {
                module.liveObjects = std::move(objects);
            }
            census.push_back(std::move(module));
        });
    return census;
}

inline void SetCreatingCallsRecorded(bool aRecorded)
{
    detail::CreatingCallsRecordedSetting() = aRecorded;
    const DWORD flag = aRecorded ? WBS_LIVE_OBJECTS_START_RECORDING : WBS_LIVE_OBJECTS_STOP_RECORDING;
    detail::ForEachListingModule([flag](const std::string&, LPFNWORKBOOKSERVERLIVEOBJECTS aList, LPFNCANUNLOADNOW) {
        aList(flag, nullptr, nullptr);
    });
}

} // namespace quillmark::ole
#endif
