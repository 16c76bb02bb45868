/*
 * Maps an outcome to a string literal, which the caller must not free.
 */
#include "Platform/Runners/Console/OutcomeWord.h"

const char* OutcomeWord(TTestOutcome anOutcome)
{
    switch (anOutcome) {
    case TTestOutcome::Passed: return "passed";
    case TTestOutcome::Failed: return "FAILED";
    case TTestOutcome::Error: return "ERROR";
    case TTestOutcome::Leaked: return "LEAKED";
    }
    // Reached only by a value outside the enumerators, which then reads as an error.
    return "ERROR";
}
