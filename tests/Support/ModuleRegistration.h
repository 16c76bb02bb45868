#pragma once
// Registers (or unregisters) an in-process server module through its own DllRegisterServer
// (DllUnregisterServer), as quillmark-regsvr (on Windows regsvr32) does: into the current prefix
// on POSIX systems, into the system's registry on Windows.

#include "Platform/Ole/Ole.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace quillmark::test {

// Calls the module's DllRegisterServer or DllUnregisterServer; throws when that fails.
inline void CallRegistrationEntry(const std::filesystem::path& aModule, const char* anEntry)
{
    using Entry = HRESULT(STDAPICALLTYPE*)();
    Entry entry = nullptr;
#ifdef _WIN32
    HMODULE module = LoadLibraryW(std::filesystem::path(aModule).make_preferred().c_str());
    if (module == nullptr)
        throw std::runtime_error("cannot load the server module " + aModule.string() + ": error " +
                                 std::to_string(GetLastError()));
    FARPROC procedure = GetProcAddress(module, anEntry);
    std::memcpy(&entry, &procedure, sizeof entry);
#else
    void* module = dlopen(aModule.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        throw std::runtime_error(std::string("cannot load the server module: ") + dlerror());
    void* symbol = dlsym(module, anEntry);
    std::memcpy(&entry, &symbol, sizeof entry);
#endif
    const HRESULT answer = entry != nullptr ? entry() : E_FAIL;
#ifdef _WIN32
    FreeLibrary(module);
#else
    dlclose(module);
#endif
    if (answer != S_OK)
        throw std::runtime_error(std::string(anEntry) + " of " + aModule.string() + " failed");
}

inline void RegisterServerModule(const std::filesystem::path& aModule)
{
    CallRegistrationEntry(aModule, "DllRegisterServer");
}

inline void UnregisterServerModule(const std::filesystem::path& aModule)
{
    CallRegistrationEntry(aModule, "DllUnregisterServer");
}

} // namespace quillmark::test
