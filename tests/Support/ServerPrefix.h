#pragma once
// A temporary prefix for a test: a fresh folder standing for the user's Windows installation,
// QUILLMARK_PREFIX pointing at it, the workbook server registered in it through the module's
// own DllRegisterServer, and optionally the folder c:\Donnees. Everything is undone when the
// object goes: the environment is restored and the folder removed.
//
// On Windows there is no prefix: the server is registered in the system's registry and
// c:\Donnees is the real one, emptied when the object comes and goes (the tests run in a Wine
// prefix of their own, one at a time: SYSTEM_STATE in quillmark_gtest_folder).
//
// The test program must depend on the server module: add_dependencies(<test> WorkbookServer).
// COM itself (CoInitialize) stays the test's business.

#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/Ole.h"
#include "tests/Support/ModuleRegistration.h"
#include "tests/Support/PrefixSetting.h"
#include "tests/Support/TemporaryDirectory.h"

#include <filesystem>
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
#ifdef _WIN32
        std::filesystem::remove_all(DonneesFolder());
        FWasRegistered = quillmark::ole::FindProgId("Excel.Application").has_value();
#endif
        std::filesystem::create_directories(DriveC());
        if (aDonnees == Donnees::Create)
            std::filesystem::create_directories(DonneesFolder());
        RegisterServerModule(QUILLMARK_SERVER_MODULE);
    }

    ServerPrefix(const ServerPrefix&) = delete;
    ServerPrefix& operator=(const ServerPrefix&) = delete;
#ifdef _WIN32
    // The registry and c:\Donnees as they were: a registration made here is taken back.
    ~ServerPrefix()
    {
        std::error_code ignored;
        std::filesystem::remove_all(DonneesFolder(), ignored);
        if (!FWasRegistered) {
            try {
                UnregisterServerModule(QUILLMARK_SERVER_MODULE);
            } catch (const std::exception&) {
                // the next test's registration replaces what is left
            }
        }
    }
#endif

    const std::filesystem::path& Directory() const { return FFolder.Path(); }
#ifdef _WIN32
    std::filesystem::path DriveC() const { return "C:\\"; }
#else
    // drive_c, the folder that stands for c:\ .
    std::filesystem::path DriveC() const { return Directory() / "drive_c"; }
#endif
    // The folder of "c:\Donnees\test.xls".
    std::filesystem::path DonneesFolder() const { return DriveC() / "Donnees"; }
    static const char* ModulePath() { return QUILLMARK_SERVER_MODULE; }

private:
#ifdef _WIN32
    bool FWasRegistered = false;
#endif
    // Declared in this order so that the setting is restored before the folder goes.
    TTemporaryDirectory FFolder{"quillmark-prefix"};
    TPrefixSetting FSetting{FFolder.Path()};
};

} // namespace quillmark::test
