// The window tests run inside one QApplication on Qt's offscreen platform, over a registry
// holding the sample test classes only, with settings of their own.

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Platform/TestFramework/TestRegistry.h"
#include "Source/Diagnostics/Diagnostics.h"
#include "tests/Platform/Runners/SampleTests.h"

int main(int argc, char** argv)
{
    // ctest sets it too; this also covers listing the tests and running the program by hand.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The window keeps its state in the user's settings: here, in a folder of the run's own.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    testing::InitGoogleTest(&argc, argv);
    InitializeDiagnostics(false);
    RegisterSampleTests();
    const int status = RUN_ALL_TESTS();
    ReleaseTestRegistry();
    return status;
}
