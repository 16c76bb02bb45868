#pragma once
// A fresh prefix with the substitute server registered (and, unless asked otherwise, the
// folder standing for c:\Donnees), a fresh working directory, and the program run in them.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/EndToEnd/ChildProcess.h"
#include "tests/Support/TemporaryDirectory.h"

namespace quillmark::test {

inline std::string ReadWholeFile(const std::filesystem::path& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + aPath.string());
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

class TProgramSandbox {
public:
    struct TLayout {
        bool WithDonnees = true;
    };

    TProgramSandbox(const std::filesystem::path& aRegsvr, const std::filesystem::path& aServerModule, TLayout aLayout)
        : FRoot("quillmark-e2e")
    {
        std::filesystem::create_directories(Prefix());
        std::filesystem::create_directories(WorkingDirectory());
        if (aLayout.WithDonnees) {
            std::filesystem::create_directories(Donnees());
        }
        TChildOptions options;
        options.Environment["QUILLMARK_PREFIX"] = Prefix().string();
        const TChildResult registered = RunChild(aRegsvr, {aServerModule.string()}, options);
        if (registered.ExitCode != 0) {
            throw std::runtime_error("registering the server failed: " + registered.Err);
        }
    }

    std::filesystem::path Root() const { return FRoot.Path(); }
    std::filesystem::path Prefix() const { return FRoot.Path() / "prefix"; }
    std::filesystem::path WorkingDirectory() const { return FRoot.Path() / "work"; }
    std::filesystem::path Donnees() const { return Prefix() / "drive_c" / "Donnees"; }
    std::filesystem::path TestFile() const { return Donnees() / "test.xls"; }
    std::filesystem::path DiagnosticsFile() const { return WorkingDirectory() / "Diagnostics.txt"; }

    // Runs aProgram in the working directory with QUILLMARK_PREFIX set to the prefix and
    // QUILLMARK_DIAGNOSTICS set as asked (removed when not active).
    TChildResult Run(const std::filesystem::path& aProgram, const std::vector<std::string>& anArgs,
                     bool aDiagnosticsActive = false, TChildOptions anOptions = {}) const
    {
        anOptions.WorkingDirectory = WorkingDirectory();
        anOptions.Environment["QUILLMARK_PREFIX"] = Prefix().string();
        anOptions.Environment["QUILLMARK_DIAGNOSTICS"] =
            aDiagnosticsActive ? std::optional<std::string>("1") : std::nullopt;
        return RunChild(aProgram, anArgs, anOptions);
    }

private:
    TTemporaryDirectory FRoot;
};

} // namespace quillmark::test
