#include "Platform/Runners/Gui/GuiTestRunner.h"

#include <QApplication>

#include <filesystem>
#include <iostream>

#include "Platform/Runners/Gui/DisplayCheck.h"
#include "Platform/Runners/Gui/TGUITestRunner.h"
#include "Platform/TestFramework/TestRegistry.h"

namespace {

constexpr int NoDisplayExitCode = 1;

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

}  // namespace

int RunGuiTestRunner(int argc, char** argv, const std::string& anApplicationTitle,
                     const TCallTraceSource& aCallTrace)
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
  probe.Close();  // Qt holds its own connection now
  TGUITestRunner runner(GetTestRegistry(), arguments, aCallTrace);
  runner.show();
  QApplication::exec();
  return 0;
}
