/*
 * Builds the whole report as one string and leaves the writing to the caller. WritePlainReport
 * goes through the runs, then the failures, then the totals; DescribeFailure words each numbered
 * block and Counted picks singular or plural.
 */
#include "Platform/Runners/Console/PlainReport.h"

#include "Platform/Runners/Console/OutcomeWord.h"
#include "Platform/TestFramework/TestResult.h"
#include "Platform/TestFramework/SecondsText.h"

namespace {
// "1 failure", "2 failures", "0 failures".
std::string Counted(int aCount, const char* aNoun)
{
    return std::to_string(aCount) + " " + aNoun + (aCount == 1 ? "" : "s");
}

std::string DescribeFailure(int aNumber, const TTestFailure& aFailure)
{
    std::string text = std::to_string(aNumber) + ") " + (aFailure.IsFailure ? "Failure" : "Error") + ": " +
                       aFailure.TestSuiteName + "." + aFailure.TestName + "\n   " + aFailure.ExceptionClassName + ": " +
                       aFailure.ExceptionMessage + "\n";
    for (const TFailureDetail& detail : aFailure.ExceptionDetails) {
        text += "   " + detail.Label + ": " + detail.Text + "\n";
    }
    // An empty unit name drops the whole line, so no "at" appears with blank parts.
    if (!aFailure.SourceUnitName.empty()) {
        text += "   at " + aFailure.SourceMethodName + " (" + aFailure.SourceUnitName + ":" +
                std::to_string(aFailure.LineNumber) + ")\n";
    }
    // The note joins the failure it came with and takes no number of its own.
    if (!aFailure.TearDownNote.empty()) {
        text += "   also " + aFailure.TearDownNote + "\n";
    }
    return text;
}
} // namespace

std::string WritePlainReport(const TTestResult& aResult, const std::string& aTitle, const std::string& aHeading)
{
    // With an empty heading the blank line goes too, and the text starts directly with the first
    // run.
    std::string out = aHeading.empty() ? std::string() : aHeading + "\n\n";
    for (const TTestRun& run : aResult.GetRuns()) {
        out += run.TestSuiteName + "." + run.TestName + ": " + OutcomeWord(run.Outcome) + " (" +
               DurationText(run.ElapsedSeconds) + ")\n";
        if (run.Leaks.Any()) {
            out += "   " + LeakText(run.Leaks) + "\n";
        }
    }
    int number = 0;
    // This list holds failures and errors together, so one numbering runs through both: "1)
    // Failure" may be followed by "2) Error".
    for (const TTestFailure& failure : aResult.GetFailures()) {
        out += "\n" + DescribeFailure(++number, failure);
    }
    out += "\n" + aTitle + ": " + std::to_string(aResult.RunCount()) + " run, " +
           Counted(aResult.FailureCount(), "failure") + ", " + Counted(aResult.ErrorCount(), "error") +
           (aResult.LeakCount() > 0 ? ", " + Counted(aResult.LeakCount(), "leak") : std::string()) + " (" +
           DurationText(aResult.TotalElapsedSeconds()) + ")\n";
    return out;
}
