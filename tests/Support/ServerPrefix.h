#pragma once
// A temporary prefix for a test: a fresh folder standing for the user's Windows installation,
// QUILLMARK_PREFIX pointing at it, the workbook server registered in it through the module's
// own DllRegisterServer, and optionally the folder c:\Donnees. Everything is undone when the
// object goes: the environment is restored and the folder removed.
//
// The test program must depend on the server module: add_dependencies(<test> WorkbookServer).
// COM itself (CoInitialize) stays the test's business.

#include "Platform/Ole/Ole.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#ifndef QUILLMARK_SERVER_MODULE
#error "ServerPrefix needs QUILLMARK_SERVER_MODULE: link TestSupport and build the WorkbookServer target"
#endif

namespace quillmark::test {

class ServerPrefix {
public:
    enum class Donnees { Create, Leave };

    explicit ServerPrefix(Donnees aDonnees = Donnees::Create)
    {
        const char* previous = std::getenv("QUILLMARK_PREFIX");
        if (previous != nullptr)
            mPreviousPrefix = previous;
        std::string pattern = (std::filesystem::temp_directory_path() / "quillmark-prefix-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("ServerPrefix: cannot create a temporary folder");
        mDirectory = pattern;
        setenv("QUILLMARK_PREFIX", mDirectory.c_str(), 1);
        try {
            std::filesystem::create_directories(DriveC());
            if (aDonnees == Donnees::Create)
                std::filesystem::create_directories(DonneesFolder());
            RegisterServer();
        } catch (...) {
            Restore();
            throw;
        }
    }

    ServerPrefix(const ServerPrefix&) = delete;
    ServerPrefix& operator=(const ServerPrefix&) = delete;

    ~ServerPrefix() { Restore(); }

    const std::filesystem::path& Directory() const { return mDirectory; }
    // drive_c, the folder that stands for c:\ .
    std::filesystem::path DriveC() const { return mDirectory / "drive_c"; }
    // drive_c/Donnees, the folder of "c:\Donnees\test.xls".
    std::filesystem::path DonneesFolder() const { return DriveC() / "Donnees"; }
    static const char* ModulePath() { return QUILLMARK_SERVER_MODULE; }

private:
    // The module registers itself, as quillmark-regsvr would have it do.
    static void RegisterServer()
    {
        void* module = dlopen(QUILLMARK_SERVER_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
            throw std::runtime_error(std::string("ServerPrefix: cannot load the server module: ") + dlerror());
        using Entry = HRESULT (*)();
        const auto registerServer = reinterpret_cast<Entry>(dlsym(module, "DllRegisterServer"));
        const HRESULT answer = registerServer != nullptr ? registerServer() : E_FAIL;
        dlclose(module);
        if (answer != S_OK)
            throw std::runtime_error("ServerPrefix: DllRegisterServer failed");
    }

    void Restore() noexcept
    {
        if (mPreviousPrefix)
            setenv("QUILLMARK_PREFIX", mPreviousPrefix->c_str(), 1);
        else
            unsetenv("QUILLMARK_PREFIX");
        std::error_code ignored;
        std::filesystem::remove_all(mDirectory, ignored);
    }

    std::filesystem::path mDirectory;
    std::optional<std::string> mPreviousPrefix;
};

} // namespace quillmark::test
