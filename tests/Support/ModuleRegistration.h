#pragma once
// Registers an in-process server module into the current prefix through its own
// DllRegisterServer, as quillmark-regsvr does.

#include "Platform/Ole/Ole.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace quillmark::test {

inline void RegisterServerModule(const std::filesystem::path& aModule)
{
    void* module = dlopen(aModule.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        throw std::runtime_error(std::string("cannot load the server module: ") + dlerror());
    using Entry = HRESULT (*)();
    const auto registerServer = reinterpret_cast<Entry>(dlsym(module, "DllRegisterServer"));
    const HRESULT answer = registerServer != nullptr ? registerServer() : E_FAIL;
    dlclose(module);
    if (answer != S_OK)
        throw std::runtime_error("DllRegisterServer of " + aModule.string() + " failed");
}

} // namespace quillmark::test
