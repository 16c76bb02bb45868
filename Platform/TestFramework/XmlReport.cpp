/*
 * Builds the report as one string, appended strictly from top to bottom: the run's totals first,
 * then a suite element for each group from GroupRunsBySuite, its tests inside it, and their
 * failure details and leaks inside those. Nothing is patched afterwards, so each helper must close
 * what it opens. The indents are literals that match the nesting depth, so moving an element means
 * changing them by hand. Element content is escaped with TXmlContext::Text, attribute values with
 * the default context.
 */
#include "Platform/TestFramework/XmlReport.h"

#include "Platform/TestFramework/ReportSuites.h"
#include "Platform/TestFramework/SecondsText.h"
#include "Platform/TestFramework/TestResult.h"
#include "Platform/TestFramework/XmlText.h"

namespace {
const char* ResultText(TTestOutcome anOutcome)
{
    switch (anOutcome) {
    case TTestOutcome::Passed: return "Passed";
    case TTestOutcome::Failed: return "Failed";
    case TTestOutcome::Error: return "Error";
    case TTestOutcome::Leaked: return "Leaked";
    }
    // Reached only by a value not listed above; the attribute then still holds a word that readers
    // of the report know.
    return "Error";
}

// Only aText is escaped; aName and anIndent go in as they are. An empty aText still gives an
// element, with nothing between its tags.
void AppendElement(std::string& anOut, const char* anIndent, const char* aName, const std::string& aText)
{
    anOut += anIndent;
    anOut += std::string("<") + aName + ">" + EscapeXml(aText, TXmlContext::Text) + "</" + aName + ">\n";
}

void AppendFailureDetails(std::string& anOut, const TTestFailure& aFailure)
{
    const char* indent = "        ";
    AppendElement(anOut, indent, "ExceptionClass", aFailure.ExceptionClassName);
    AppendElement(anOut, indent, "ExceptionMessage", aFailure.ExceptionMessage);
    // The unit name decides for all three location elements: without it the method name and line
    // number are left out too, even if they are set.
    if (!aFailure.SourceUnitName.empty()) {
        AppendElement(anOut, indent, "SourceUnitName", aFailure.SourceUnitName);
        AppendElement(anOut, indent, "SourceMethodName", aFailure.SourceMethodName);
        AppendElement(anOut, indent, "LineNumber", std::to_string(aFailure.LineNumber));
    }
    for (const TFailureDetail& detail : aFailure.ExceptionDetails) {
        anOut += std::string(indent) + "<ExceptionDetail Label=\"" + EscapeXml(detail.Label) + "\">" +
                 EscapeXml(detail.Text, TXmlContext::Text) + "</ExceptionDetail>\n";
    }
    if (!aFailure.TearDownNote.empty()) {
        AppendElement(anOut, indent, "TearDownNote", aFailure.TearDownNote);
    }
}

void AppendLeaks(std::string& anOut, const TTestLeaks& aLeaks)
{
    anOut += "        <Leaks Count=\"" + std::to_string(aLeaks.ObjectCount) + "\">\n";
    for (const TLeakedObjects& group : aLeaks.Groups) {
        anOut += "          <Leak";
        // An empty Kind means that only the owner is known, so CreatedBy and References are left
        // out. A Range group without a creator gives Kind="Range" References="1" Count="1".
        if (group.Kind.empty()) {
            anOut += " Owner=\"" + EscapeXml(group.Owner) + "\"";
        } else {
            anOut += " Kind=\"" + EscapeXml(group.Kind) + "\"";
            if (!group.CreatedBy.empty()) {
                anOut += " CreatedBy=\"" + EscapeXml(group.CreatedBy) + "\"";
            }
            anOut += " References=\"" + std::to_string(group.References) + "\"";
        }
        anOut += " Count=\"" + std::to_string(group.Count) + "\">" +
                 EscapeXml(LeakGroupText(group), TXmlContext::Text) + "</Leak>\n";
    }
    anOut += "        </Leaks>\n";
}

void AppendTest(std::string& anOut, const TTestResult& aResult, const TTestRun& aRun)
{
    anOut += "      <Test Name=\"" + EscapeXml(aRun.TestName) + "\" Result=\"" + ResultText(aRun.Outcome) +
             "\" ElapsedTime=\"" + SecondsText(aRun.ElapsedSeconds) + "\"";
    // A negative index means that no failure was recorded. A passed test that leaked still needs a
    // body, so both conditions must hold for the short form.
    if (aRun.FailureIndex < 0 && !aRun.Leaks.Any()) {
        anOut += "/>\n";
        return;
    }
    anOut += ">\n";
    if (aRun.FailureIndex >= 0) {
        // The index counts into the failures of this same aResult, so runs and result must belong
        // together. The check above must come first: -1 cast to size_t would be a huge index.
        AppendFailureDetails(anOut, aResult.GetFailures()[static_cast<std::size_t>(aRun.FailureIndex)]);
    }
    if (aRun.Leaks.Any()) {
        AppendLeaks(anOut, aRun.Leaks);
    }
    anOut += "      </Test>\n";
}

void AppendSuite(std::string& anOut, const TTestResult& aResult, const TSuiteRuns& aSuite)
{
    anOut += "    <TestSuite Name=\"" + EscapeXml(aSuite.SuiteName) + "\" NumberOfRunTests=\"" +
             std::to_string(aSuite.Runs.size()) + "\" NumberOfErrors=\"" + std::to_string(aSuite.ErrorCount) +
             "\" NumberOfFailures=\"" + std::to_string(aSuite.FailureCount) + "\"" +
             (aSuite.LeakCount > 0 ? " NumberOfLeaks=\"" + std::to_string(aSuite.LeakCount) + "\"" : std::string()) +
             " ElapsedTime=\"" + SecondsText(aSuite.ElapsedSeconds) + "\">\n";
    for (const TTestRun* run : aSuite.Runs) {
        AppendTest(anOut, aResult, *run);
    }
    anOut += "    </TestSuite>\n";
}
} // namespace

std::string WriteXmlReport(const TTestResult& aResult, const std::string& aTitle, std::optional<int> aNotRunCount)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TestResults>\n";
    const char* indent = "  ";
    AppendElement(out, indent, "Title", aTitle);
    AppendElement(out, indent, "DateTimeRan", FormatUtcTimestamp(aResult.StartTime()));
    AppendElement(out, indent, "NumberOfRunTests", std::to_string(aResult.RunCount()));
    AppendElement(out, indent, "NumberOfErrors", std::to_string(aResult.ErrorCount()));
    AppendElement(out, indent, "NumberOfFailures", std::to_string(aResult.FailureCount()));
    if (aResult.LeakCount() > 0) {
        AppendElement(out, indent, "NumberOfLeaks", std::to_string(aResult.LeakCount()));
    }
    // This asks whether a count was given, not whether it is above zero: 0 is written as 0, while
    // the leak count above is left out at 0.
    if (aNotRunCount) {
        AppendElement(out, indent, "NumberOfNotRunTests", std::to_string(*aNotRunCount));
    }
    AppendElement(out, indent, "TotalElapsedTime", SecondsText(aResult.TotalElapsedSeconds()));
    out += "  <TestListing>\n";
    for (const TSuiteRuns& suite : GroupRunsBySuite(aResult)) {
        AppendSuite(out, aResult, suite);
    }
    out += "  </TestListing>\n</TestResults>\n";
    return out;
}
