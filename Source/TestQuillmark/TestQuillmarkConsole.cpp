// TestQuillmarkConsole: the program's registry and tests in the console runner.

#include "Platform/Runners/Console/ConsoleTestRunner.h"
#include "Source/TestQuillmark/ProgramShell.h"
#include "Source/TestQuillmark/VersionInfo.h"

int main(int argc, char** argv) {
  return RunProgram([argc, argv] {
    return RunConsoleTestRunner(
        argc, argv, TConsoleRunnerInfo{"TestQuillmarkConsole", ApplicationTitle, VersionText(), PrefixText()});
  });
}
