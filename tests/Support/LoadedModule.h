#pragma once
// Looks at a module (shared library) that this process may have loaded, without loading it:
// whether it is loaded, and one of its exported functions; or holds one loaded. POSIX (dlopen)
// and Windows alike.

#include <cstring>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace quillmark::test {

// The exported function aName of the loaded module, or null when the module is not loaded
// or has no such export. Function is a function pointer type.
template <class Function>
Function LoadedModuleEntry(const std::filesystem::path& aModule, const char* aName)
{
    void* symbol = nullptr;
#ifdef _WIN32
    HMODULE module = GetModuleHandleW(std::filesystem::path(aModule).make_preferred().c_str());
    if (module == nullptr)
        return nullptr;
    FARPROC procedure = GetProcAddress(module, aName);
    static_assert(sizeof procedure == sizeof symbol);
    std::memcpy(&symbol, &procedure, sizeof symbol);
#else
    void* module = dlopen(aModule.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr)
        return nullptr;
    symbol = dlsym(module, aName);
    dlclose(module); // the module stays loaded: this handle was one more reference
#endif
    Function entry = nullptr;
    static_assert(sizeof entry == sizeof symbol);
    std::memcpy(&entry, &symbol, sizeof entry);
    return entry;
}

inline bool IsModuleLoaded(const std::filesystem::path& aModule)
{
#ifdef _WIN32
    return GetModuleHandleW(std::filesystem::path(aModule).make_preferred().c_str()) != nullptr;
#else
    void* module = dlopen(aModule.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module != nullptr)
        dlclose(module);
    return module != nullptr;
#endif
}

// A module loaded for as long as the object lives (as COM loads it: the same module, one more
// reference), and its exported functions.
class TLoadedModule {
public:
    explicit TLoadedModule(const std::filesystem::path& aModule)
#ifdef _WIN32
        : FHandle(LoadLibraryW(std::filesystem::path(aModule).make_preferred().c_str())),
          FError(FHandle == nullptr ? "error " + std::to_string(GetLastError()) : std::string())
#else
        : FHandle(dlopen(aModule.c_str(), RTLD_NOW | RTLD_LOCAL)),
          FError(FHandle == nullptr ? std::string(dlerror()) : std::string())
#endif
    {}
    TLoadedModule(const TLoadedModule&) = delete;
    TLoadedModule& operator=(const TLoadedModule&) = delete;
    ~TLoadedModule()
    {
        if (FHandle == nullptr)
            return;
#ifdef _WIN32
        FreeLibrary(FHandle);
#else
        dlclose(FHandle);
#endif
    }

    bool Loaded() const { return FHandle != nullptr; }
    // Why the module could not be loaded.
    const std::string& Error() const { return FError; }

    // The exported function aName, or null. Function is a function pointer type.
    template <class Function>
    Function Entry(const char* aName) const
    {
        void* symbol = nullptr;
        if (FHandle == nullptr)
            return nullptr;
#ifdef _WIN32
        FARPROC procedure = GetProcAddress(FHandle, aName);
        std::memcpy(&symbol, &procedure, sizeof symbol);
#else
        symbol = dlsym(FHandle, aName);
#endif
        Function entry = nullptr;
        std::memcpy(&entry, &symbol, sizeof entry);
        return entry;
    }

private:
#ifdef _WIN32
    HMODULE FHandle;
#else
    void* FHandle;
#endif
    std::string FError;
};

} // namespace quillmark::test
