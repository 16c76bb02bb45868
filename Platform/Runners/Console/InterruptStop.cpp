/*
 * Asks the result to stop the run once a signal has been recorded. It looks only when a test
 * starts or ends, so a signal that comes during a test lets that test finish.
 */
#include "Platform/Runners/Console/InterruptStop.h"

#include "Platform/TestFramework/TestResult.h"

TInterruptStop::TInterruptStop(TTestResult& aResult) : FResult(aResult) {}

void TInterruptStop::StopIfSignalled()
{
    if (TInterruptSignals::Received() != 0) {
        FResult.RequestStop();
    }
}

void TInterruptStop::StartTest(TTest&) { StopIfSignalled(); }

void TInterruptStop::EndTest(TTest&) { StopIfSignalled(); }

void TInterruptStop::AddFailure(TTest&, const TTestFailure&) {}

void TInterruptStop::AddError(TTest&, const TTestFailure&) {}
