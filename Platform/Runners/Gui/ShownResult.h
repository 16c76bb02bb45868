#pragma once
// What a test case's node shows of the run that last ran it: the outcome, the time, the failure
// or error recorded, and the calls it made. A result stays when a later run leaves the test
// out; it is then marked as from an earlier run.

#include <QStringList>

#include <optional>

#include "Platform/Runners/Gui/TestMarks.h"
#include "Platform/TestFramework/TestFailure.h"

struct TShownResult {
  TNodeMark Mark = TNodeMark::None;  // Passed, Failed or Error
  double Seconds = 0.0;
  std::optional<TTestFailure> Failure;
  QStringList Calls;
  bool FromEarlierRun = false;
};
