// TestQuillmarkConsole: the program's registry and tests in the console runner.

#include <string>

#include "Platform/Runners/Console/ConsoleTestRunner.h"
#include "Source/TestCaseExcel/LeakDemo.h"
#include "Source/TestQuillmark/ProgramShell.h"
#include "Source/TestQuillmark/VersionInfo.h"

namespace {
// The demonstration of leaked objects joins the registry only when the command line selects it.
bool AsksForLeakDemo(int argc, char** argv)
{
    const std::string option = std::string("--suite=") + LeakDemoSuiteName;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == option) {
            return true;
        }
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    return RunProgram([argc, argv] {
        if (AsksForLeakDemo(argc, argv)) {
            RegisterLeakDemo();
        }
        return RunConsoleTestRunner(
            argc, argv, TConsoleRunnerInfo{"TestQuillmarkConsole", ApplicationTitle, VersionText(), PrefixText()});
    });
}
