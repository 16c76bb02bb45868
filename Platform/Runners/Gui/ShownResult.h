#pragma once
// What a test case's node shows of the run that last ran it: the outcome, the time, the failure
// or error recorded, the objects it left alive, and the calls it made. A result stays when a later run leaves the test
// out; it is then marked as from an earlier run.

#include <QStringList>

#include <optional>

#include "Platform/Runners/Gui/TestMarks.h"
#include "Platform/TestFramework/TestFailure.h"
#include "Platform/TestFramework/TestLeaks.h"

struct TShownResult {
    TNodeMark Mark = TNodeMark::None; // Passed, Failed, Error or Leaked
    double Seconds = 0.0;
    std::optional<TTestFailure> Failure;
    TTestLeaks Leaks; // what it left alive, whatever its mark
    QStringList Calls;
    bool FromEarlierRun = false;
};
