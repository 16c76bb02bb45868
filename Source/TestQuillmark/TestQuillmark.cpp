// TestQuillmark: the program with its runner window (the console runner where the build has
// no window).

#include "Source/TestQuillmark/ProgramShell.h"
#include "Source/TestQuillmark/VersionInfo.h"

#if QUILLMARK_HAS_GUI_RUNNER
#include "Platform/Runners/Gui/GuiTestRunner.h"
#include "Source/TestQuillmark/DiagnosticsCallTrace.h"
#else
#include "Platform/Runners/Console/ConsoleTestRunner.h"
#endif

int main(int argc, char** argv)
{
    return RunProgram([argc, argv] {
#if QUILLMARK_HAS_GUI_RUNNER
        return RunGuiTestRunner(argc, argv, ApplicationTitle, DiagnosticsCallTrace());
#else
        return RunConsoleTestRunner(argc, argv,
                                    TConsoleRunnerInfo{"TestQuillmark", ApplicationTitle, VersionText(), PrefixText()});
#endif
    });
}
