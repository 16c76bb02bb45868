#pragma once
// The word a console line gives a test's outcome, the same in the progress and in the report.

#include "Platform/TestFramework/TestResult.h"

// "passed", "FAILED", "ERROR" or "LEAKED": what went wrong stands out in capitals.
const char* OutcomeWord(TTestOutcome anOutcome);
