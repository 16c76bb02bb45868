#pragma once
// A temporary prefix for a test: a fresh folder standing for the user's Windows installation,
// QUILLMARK_PREFIX pointing at it, the workbook server registered in it through the module's
// own DllRegisterServer, and optionally the folder c:\Donnees. Everything is undone when the
// object goes: the environment is restored and the folder removed.
//
// The test program must depend on the server module: add_dependencies(<test> WorkbookServer).
// COM itself (CoInitialize) stays the test's business.

#include "Platform/Ole/Ole.h"
#include "tests/Support/ModuleRegistration.h"
#include "tests/Support/PrefixSetting.h"
#include "tests/Support/TemporaryDirectory.h"

#include <filesystem>

#ifndef QUILLMARK_SERVER_MODULE
#error "ServerPrefix needs QUILLMARK_SERVER_MODULE: link TestSupport and build the WorkbookServer target"
#endif

namespace quillmark::test {

class ServerPrefix {
public:
    enum class Donnees { Create, Leave };

    explicit ServerPrefix(Donnees aDonnees = Donnees::Create)
    {
        std::filesystem::create_directories(DriveC());
        if (aDonnees == Donnees::Create)
            std::filesystem::create_directories(DonneesFolder());
        RegisterServerModule(QUILLMARK_SERVER_MODULE);
    }

    ServerPrefix(const ServerPrefix&) = delete;
    ServerPrefix& operator=(const ServerPrefix&) = delete;

    const std::filesystem::path& Directory() const { return FFolder.Path(); }
    // drive_c, the folder that stands for c:\ .
    std::filesystem::path DriveC() const { return Directory() / "drive_c"; }
    // drive_c/Donnees, the folder of "c:\Donnees\test.xls".
    std::filesystem::path DonneesFolder() const { return DriveC() / "Donnees"; }
    static const char* ModulePath() { return QUILLMARK_SERVER_MODULE; }

private:
    // Declared in this order so that the setting is restored before the folder goes.
    TTemporaryDirectory FFolder{"quillmark-prefix"};
    TPrefixSetting FSetting{FFolder.Path()};
};

} // namespace quillmark::test
