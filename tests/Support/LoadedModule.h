#pragma once
// Looks at a module (shared library) that this process may have loaded, without loading it:
// whether it is loaded, and one of its exported functions. POSIX (dlopen) and Windows alike.

#include <cstring>
#include <filesystem>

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

} // namespace quillmark::test
