#include "Platform/Ole/Internal/ModuleTable.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "Platform/Ole/ServerModules.h"

namespace quillmark::ole::detail {

namespace {

struct LoadedModule {
    void* handle;
    LPFNGETCLASSOBJECT getClassObject;
    LPFNCANUNLOADNOW canUnloadNow;                 // null when the module exports none
    LPFNWORKBOOKSERVERLIVEOBJECTS listLiveObjects; // null when the module exports none
};

// A module's entry points come from dlsym as object pointers.
template <class Function>
Function EntryPoint(void* aHandle, const char* aName)
{
    void* symbol = dlsym(aHandle, aName);
    Function function = nullptr;
    static_assert(sizeof function == sizeof symbol);
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

class ModuleTable {
public:
    static ModuleTable& Instance()
    {
        static ModuleTable table;
        return table;
    }

    HRESULT Find(const std::string& aPath, LPFNGETCLASSOBJECT& aGetClassObject)
    {
        std::lock_guard lock(FMutex);
        if (auto found = FModules.find(aPath); found != FModules.end()) {
            aGetClassObject = found->second.getClassObject;
            return S_OK;
        }
        void* handle = dlopen(aPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            return CO_E_DLLNOTFOUND;
        }
        const auto getClassObject = EntryPoint<LPFNGETCLASSOBJECT>(handle, "DllGetClassObject");
        if (getClassObject == nullptr) {
            dlclose(handle);
            return CO_E_ERRORINDLL;
        }
        const LoadedModule& loaded =
            FModules
                .emplace(aPath,
                         LoadedModule{handle, getClassObject, EntryPoint<LPFNCANUNLOADNOW>(handle, "DllCanUnloadNow"),
                                      EntryPoint<LPFNWORKBOOKSERVERLIVEOBJECTS>(handle, WBS_LIVE_OBJECTS_EXPORT_NAME)})
                .first->second;
        // Before its first object, so that every object the module makes records its call.
        if (FRecordCreatingCalls && loaded.listLiveObjects != nullptr) {
            loaded.listLiveObjects(WBS_LIVE_OBJECTS_START_RECORDING, nullptr, nullptr);
        }
        aGetClassObject = getClassObject;
        return S_OK;
    }

    // Under the lock, so no module is unloaded while it is asked; the modules' answers may come
    // back into COM on this thread (the lock is recursive).
    std::vector<ServerModuleCensus> Census()
    {
        std::lock_guard lock(FMutex);
        std::vector<ServerModuleCensus> census;
        for (const auto& [path, module] : FModules) {
            ServerModuleCensus entry;
            entry.path = path;
            if (module.canUnloadNow != nullptr) {
                entry.canUnloadNow = module.canUnloadNow();
            }
            if (module.listLiveObjects != nullptr) {
                std::vector<LiveObjectEntry> objects;
                if (SUCCEEDED(module.listLiveObjects(0, &CopyLiveObject, &objects))) {
                    entry.liveObjects = std::move(objects);
                }
            }
            census.push_back(std::move(entry));
        }
        return census;
    }

    void RecordCreatingCalls(bool aRecord)
    {
        std::lock_guard lock(FMutex);
        FRecordCreatingCalls = aRecord;
        const DWORD flag = aRecord ? WBS_LIVE_OBJECTS_START_RECORDING : WBS_LIVE_OBJECTS_STOP_RECORDING;
        for (const auto& [path, module] : FModules) {
            if (module.listLiveObjects != nullptr) {
                module.listLiveObjects(flag, nullptr, nullptr);
            }
        }
    }

    void UnloadUnused()
    {
        // Recursive: DllCanUnloadNow may itself come back into COM on this thread.
        std::lock_guard lock(FMutex);
        for (auto entry = FModules.begin(); entry != FModules.end();) {
            const LoadedModule& module = entry->second;
            // A module without DllCanUnloadNow cannot say it is unused: objects it made may still
            // be alive, so it stays.
            if (module.canUnloadNow != nullptr && module.canUnloadNow() == S_OK) {
                dlclose(module.handle);
                entry = FModules.erase(entry);
            } else {
                ++entry;
            }
        }
    }

private:
    static void STDAPICALLTYPE CopyLiveObject(void* aContext, const WorkbookServerLiveObject* anObject)
    {
        static_cast<std::vector<LiveObjectEntry>*>(aContext)->push_back(
            {anObject->Serial, anObject->References, anObject->Kind, anObject->CreatedBy});
    }

    std::recursive_mutex FMutex;
    std::map<std::string, LoadedModule> FModules;
    bool FRecordCreatingCalls = false;
};

} // namespace

HRESULT GetClassObjectFromModule(const std::filesystem::path& aModule, REFCLSID aClsid, REFIID anIid, void** anObject)
{
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    if (const HRESULT found = ModuleTable::Instance().Find(aModule.string(), getClassObject); FAILED(found)) {
        return found;
    }
    // Outside the lock: the module may create objects that activate others.
    return getClassObject(aClsid, anIid, anObject);
}

void UnloadUnusedModules() { ModuleTable::Instance().UnloadUnused(); }

} // namespace quillmark::ole::detail

namespace quillmark::ole {

std::vector<ServerModuleCensus> TakeServerModuleCensus() { return detail::ModuleTable::Instance().Census(); }

void SetCreatingCallsRecorded(bool aRecorded) { detail::ModuleTable::Instance().RecordCreatingCalls(aRecorded); }

} // namespace quillmark::ole
