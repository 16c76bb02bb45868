/*
 * Writes one line to the stream as each test ends, taking the names, outcome and time from the
 * result it was given. The other listener events write nothing, so a failing test still gets a
 * single line.
 */
#include "Platform/Runners/Console/ConsoleProgress.h"

#include <ostream>

#include "Platform/Runners/Console/OutcomeWord.h"
#include "Platform/TestFramework/Test.h"
#include "Platform/TestFramework/TestResult.h"
#include "Platform/TestFramework/SecondsText.h"

TConsoleProgress::TConsoleProgress(std::ostream& aStream, const TTestResult& aResult)
    : FStream(aStream), FResult(aResult)
{}

void TConsoleProgress::StartTest(TTest&) {}

void TConsoleProgress::EndTest(TTest& aTest)
{
    const TTestRun* run = FResult.FindRun(aTest);
    // A test for which the result holds no run gets no line.
    if (run == nullptr) {
        return;
    }
    FStream << run->TestSuiteName << '.' << run->TestName << " ... " << OutcomeWord(run->Outcome) << " ("
            << DurationText(run->ElapsedSeconds) << ")" << std::endl;
}

void TConsoleProgress::AddFailure(TTest&, const TTestFailure&) {}

void TConsoleProgress::AddError(TTest&, const TTestFailure&) {}
