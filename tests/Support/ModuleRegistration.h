#pragma once
// Registers an in-process server module through its own DllRegisterServer, as quillmark-regsvr
// (on Windows regsvr32) does: into the current prefix on POSIX systems, into the system's
// registry on Windows.

#include "Platform/Ole/Ole.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace quillmark::test {

inline void RegisterServerModule(const std::filesystem::path& aModule)
{
    using Entry = HRESULT(STDAPICALLTYPE*)();
    Entry registerServer = nullptr;
#ifdef _WIN32
    HMODULE module = LoadLibraryW(std::filesystem::path(aModule).make_preferred().c_str());
    if (module == nullptr)
        throw std::runtime_error("cannot load the server module " + aModule.string() + ": error " +
                                 std::to_string(GetLastError()));
    FARPROC procedure = GetProcAddress(module, "DllRegisterServer");
    std::memcpy(&registerServer, &procedure, sizeof registerServer);
#else
    void* module = dlopen(aModule.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        throw std::runtime_error(std::string("cannot load the server module: ") + dlerror());
    void* symbol = dlsym(module, "DllRegisterServer");
    std::memcpy(&registerServer, &symbol, sizeof registerServer);
#endif
    const HRESULT answer = registerServer != nullptr ? registerServer() : E_FAIL;
#ifdef _WIN32
    FreeLibrary(module);
#else
    dlclose(module);
#endif
    if (answer != S_OK)
        throw std::runtime_error("DllRegisterServer of " + aModule.string() + " failed");
}

} // namespace quillmark::test
