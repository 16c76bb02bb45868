/*
 * Writes a finished run as XML by appending to one string, from the root element through the
 * suites to their test cases. Totals in the root come from the result, those of a suite from its
 * group of runs. The helpers for details build plain text, and escaping happens when that text is
 * put into an element or attribute, so it is done once.
 */
#include "Platform/TestFramework/JUnitReport.h"

#include "Platform/TestFramework/ReportSuites.h"
#include "Platform/TestFramework/SecondsText.h"
#include "Platform/TestFramework/TestResult.h"
#include "Platform/TestFramework/XmlText.h"

namespace {
// The element's text: the message, the exception's details (the server's description), then
// where it was raised and a TearDown note when known.
std::string FailureDetails(const TTestFailure& aFailure)
{
    std::string details = aFailure.ExceptionClassName + ": " + aFailure.ExceptionMessage;
    for (const TFailureDetail& detail : aFailure.ExceptionDetails) {
        details += "\n  " + detail.Label + ": " + detail.Text;
    }
    // The location line is left out when no unit is known. With one it reads like "at
    // TMyTests::TestOne (FontTest.cpp:42)".
    if (!aFailure.SourceUnitName.empty()) {
        details += "\n  at " + aFailure.SourceMethodName + " (" + aFailure.SourceUnitName + ":" +
                   std::to_string(aFailure.LineNumber) + ")";
    }
    if (!aFailure.TearDownNote.empty()) {
        details += "\n  also: " + aFailure.TearDownNote;
    }
    return details;
}

// A leak's text: the summary, then one object group a line.
std::string LeakDetails(const TTestLeaks& aLeaks)
{
    std::string details = LeakSummary(aLeaks) + ":";
    for (const TLeakedObjects& group : aLeaks.Groups) {
        details += "\n  " + LeakGroupText(group);
    }
    return details;
}

// Continues a testcase start tag that is still open: it writes the missing ">", then the child
// element, then the closing tag. The caller must not have closed the tag.
void AppendOutcome(std::string& anOut, const char* anElement, const std::string& aMessage, const std::string& aType,
                   const std::string& aDetails)
{
    anOut += ">\n      <" + std::string(anElement) + " message=\"" + EscapeXml(aMessage) + "\" type=\"" +
             EscapeXml(aType) + "\">" + EscapeXml(aDetails, TXmlContext::Text) + "</" + anElement +
             ">\n    </testcase>\n";
}

void AppendTestCase(std::string& anOut, const TTestResult& aResult, const TTestRun& aRun)
{
    // The tag is left without its ">", because the outcome decides how it ends: AppendOutcome adds
    // a child element, while a test with nothing to report is closed with "/>".
    anOut += "    <testcase name=\"" + EscapeXml(aRun.TestName) + "\" classname=\"" + EscapeXml(aRun.TestSuiteName) +
             "\" time=\"" + SecondsText(aRun.ElapsedSeconds) + "\"";
    // A negative index means that no failure was recorded; otherwise it is the position in
    // GetFailures(). This is checked before the leak outcome, so a failed test that also leaked is
    // reported by its failure.
    if (aRun.FailureIndex >= 0) {
        // A failure or error that also left objects alive says so in its text: a test case holds
        // one outcome.
        const TTestFailure& failure = aResult.GetFailures()[static_cast<std::size_t>(aRun.FailureIndex)];
        const std::string leaks = aRun.Leaks.Any() ? "\n  also " + LeakText(aRun.Leaks) : std::string();
        AppendOutcome(anOut, failure.IsFailure ? "failure" : "error", failure.ExceptionMessage,
                      failure.ExceptionClassName, FailureDetails(failure) + leaks);
    } else if (aRun.Outcome == TTestOutcome::Leaked) {
        // A leak has no failure record, so the message, type and text are made from the run's
        // leaks.
        AppendOutcome(anOut, "failure", LeakSummary(aRun.Leaks), "Leak", LeakDetails(aRun.Leaks));
    } else {
        anOut += "/>\n";
    }
}

void AppendSuite(std::string& anOut, const TTestResult& aResult, const TSuiteRuns& aSuite)
{
    // Leaks are added to the failures because they are written as failure elements: 2 failures and
    // 1 leak give failures="3".
    anOut += "  <testsuite name=\"" + EscapeXml(aSuite.SuiteName) + "\" tests=\"" + std::to_string(aSuite.Runs.size()) +
             "\" failures=\"" + std::to_string(aSuite.FailureCount + aSuite.LeakCount) + "\" errors=\"" +
             std::to_string(aSuite.ErrorCount) + "\" skipped=\"0\" time=\"" + SecondsText(aSuite.ElapsedSeconds) +
             "\">\n";
    for (const TTestRun* run : aSuite.Runs) {
        AppendTestCase(anOut, aResult, *run);
    }
    anOut += "  </testsuite>\n";
}
} // namespace

std::string WriteJUnitReport(const TTestResult& aResult, const std::string& aName, std::optional<int> aNotRunCount)
{
    // A count of 0 is still written, as disabled="0"; the attribute is missing only when no count
    // was given.
    const std::string disabled = aNotRunCount ? " disabled=\"" + std::to_string(*aNotRunCount) + "\"" : std::string();
    // As in the suites, leaks count as failures here, so the root's total matches the elements
    // below it.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" + EscapeXml(aName) +
                      "\" tests=\"" + std::to_string(aResult.RunCount()) + "\" failures=\"" +
                      std::to_string(aResult.FailureCount() + aResult.LeakCount()) + "\" errors=\"" +
                      std::to_string(aResult.ErrorCount()) + "\"" + disabled + " time=\"" +
                      SecondsText(aResult.TotalElapsedSeconds()) + "\" timestamp=\"" +
                      FormatUtcTimestamp(aResult.StartTime()) + "\">\n";
    for (const TSuiteRuns& suite : GroupRunsBySuite(aResult)) {
        AppendSuite(out, aResult, suite);
    }
    out += "</testsuites>\n";
    return out;
}
