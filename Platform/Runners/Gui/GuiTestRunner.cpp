#include "Platform/Runners/Gui/GuiTestRunner.h"

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <iostream>

#include "Platform/Runners/Gui/DisplayCheck.h"
#include "Platform/Runners/Gui/TGUITestRunner.h"
#include "Platform/TestFramework/InterruptSignals.h"
#include "Platform/TestFramework/TestRegistry.h"

namespace {

constexpr int NoDisplayExitCode = 1;
constexpr int SignalCheckMilliseconds = 100;

QStringList ArgumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    return arguments;
}

std::string ProgramName(int argc, char** argv)
{
    if (argc < 1 || argv[0] == nullptr)
        return "TestQuillmark";
    return std::filesystem::path(argv[0]).filename().string();
}

} // namespace

int RunGuiTestRunner(int argc, char** argv, const std::string& anApplicationTitle, const TCallTraceSource& aCallTrace)
{
    THeldXConnection probe;
    const std::string missing =
        MissingDisplayReason(WithCommandLineOptions(ReadDisplayEnvironment(), argc, argv),
                             [&probe](const std::string& aDisplay) { return probe.Open(aDisplay); });
    if (!missing.empty()) {
        std::cerr << NoDisplayMessage(ProgramName(argc, argv), missing) << std::endl;
        return NoDisplayExitCode;
    }
    // The runner reads the command line as it was given: QApplication removes the Qt options
    // it recognises from argv.
    const QStringList arguments = ArgumentsOf(argc, argv);
    const QString title = QString::fromStdString(anApplicationTitle);
    QApplication::setApplicationName(title);
    QApplication::setApplicationDisplayName(title);
    QApplication application(argc, argv);
    probe.Close(); // Qt holds its own connection now
    TGUITestRunner runner(GetTestRegistry(), arguments, aCallTrace);
    // SIGINT or SIGTERM closes the window as its close box does: a run stops after its current
    // test, the program saves its log, and the exit status says which signal it was.
    const TInterruptSignals interruptions;
    QTimer signalCheck;
    QObject::connect(&signalCheck, &QTimer::timeout, &runner, [&runner, &signalCheck] {
        if (TInterruptSignals::Received() != 0) {
            signalCheck.stop();
            runner.close();
        }
    });
    signalCheck.start(SignalCheckMilliseconds);
    runner.show();
    QApplication::exec();
    const int stoppedBy = TInterruptSignals::Received();
    return stoppedBy != 0 ? ExitStatusForSignal(stoppedBy) : 0;
}
