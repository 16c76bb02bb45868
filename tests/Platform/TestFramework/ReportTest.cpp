// The XML and JUnit reports: structure, counts, escaping, and times written with a '.' under
// a locale that uses ','.

#include <gtest/gtest.h>

#include <algorithm>
#include <locale>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>

#include "Platform/TestFramework/TestFramework.h"
#include "Platform/TestFramework/SecondsText.h"
#include "Platform/TestFramework/XmlText.h"

namespace {
// Runs tests with known outcomes and compares the JUnit and XML reports written from the result
// with expected text. ReportTest fills FResult with one pass, one failure and one error before
// each of its tests, and the writers work from that result. WithoutTimes masks what changes
// between runs so that the rest can be compared literally. Other tests call the escaping and
// seconds helpers directly. The locale tests swap the process-wide locale around the calls and put
// it back before they check anything.
class TReportedTests : public TTestCase {
public:
    void TestPasses() {}
    // The message holds markup characters and quotes, so it has to be escaped both as an attribute
    // and as element text.
    void TestFails() { AssertTrue("expected <10> & got \"11\"", false); }
    // XML 1.0 does not allow the control character 01, and FF never occurs in UTF-8. Each is
    // expected in the reports as U+FFFD, the bytes EF BF BD.
    void TestErrs() { throw std::runtime_error("bad\x01 byte \xFF"); }
};
QUILLMARK_PUBLISHED_TESTS(TReportedTests, TestPasses, TestFails, TestErrs)

// Times and dates differ from run to run; everything else is fixed.
std::string WithoutTimes(const std::string& aReport)
{
    // The captured name is put back, so ElapsedTime="0.012" becomes ElapsedTime="T". A comma is
    // not in the character class, so a time written with one would stay unmasked and fail the
    // comparison.
    std::string text = std::regex_replace(aReport, std::regex(R"((time|ElapsedTime)="[0-9.]+")"), "$1=\"T\"");
    text = std::regex_replace(text, std::regex(R"(timestamp="[0-9T:-]+")"), "timestamp=\"D\"");
    // The match ends at the '<' of the closing tag and the replacement puts that '<' back, so the
    // tag stays whole.
    text = std::regex_replace(text, std::regex(R"(<(DateTimeRan|TotalElapsedTime)>[^<]*<)"), "<$1>X<");
    // Line numbers shift whenever lines are added above the assertion, so they are masked too.
    // This covers only the XML report's element, not the number in the JUnit text.
    return std::regex_replace(text, std::regex(R"(<LineNumber>[0-9]+<)"), "<LineNumber>L<");
}

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTest<TReportedTests>();
        GetTestRegistry().Run(FResult);
    }
    void TearDown() override { ReleaseTestRegistry(); }
    // googletest builds a new fixture object for each test, so the counts start from zero and end
    // at 3 run, 1 failure and 1 error.
    TTestResult FResult;
};

TEST_F(ReportTest, JUnitReportHasCountsEqualToChildrenAndEscapedText)
{
    // Ends just before the line number of the failed assertion, which WithoutTimes leaves as it is
    // in this report. The head and the tail are therefore compared separately.
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<testsuites name=\"All Tests\" tests=\"3\" failures=\"1\" errors=\"1\" time=\"T\" "
                                 "timestamp=\"D\">\n"
                                 "  <testsuite name=\"TReportedTests\" tests=\"3\" failures=\"1\" errors=\"1\" "
                                 "skipped=\"0\" time=\"T\">\n"
                                 "    <testcase name=\"TestPasses\" classname=\"TReportedTests\" time=\"T\"/>\n"
                                 "    <testcase name=\"TestFails\" classname=\"TReportedTests\" time=\"T\">\n"
                                 "      <failure message=\"expected &lt;10&gt; &amp; got &quot;11&quot;\" "
                                 "type=\"EAssertionFailedError\">EAssertionFailedError: expected &lt;10&gt; &amp; got "
                                 "&quot;11&quot;\n  at {anonymous}::TReportedTests::TestFails (ReportTest.cpp:";
    const std::string report = WithoutTimes(WriteJUnitReport(FResult));
    ASSERT_EQ(report.substr(0, expected.size()), expected);
    // Starts with the ')' that follows the line number. The error has no "at" line, because a
    // std::runtime_error carries no source location.
    const std::string rest = ")</failure>\n"
                             "    </testcase>\n"
                             "    <testcase name=\"TestErrs\" classname=\"TReportedTests\" time=\"T\">\n"
                             "      <error message=\"bad\xEF\xBF\xBD byte \xEF\xBF\xBD\" type=\"std::runtime_error\">"
                             "std::runtime_error: bad\xEF\xBF\xBD byte \xEF\xBF\xBD</error>\n"
                             "    </testcase>\n"
                             "  </testsuite>\n"
                             "</testsuites>\n";
    // Both sizes are unsigned, so a report shorter than the tail would make the subtraction below
    // wrap around.
    ASSERT_GE(report.size(), rest.size());
    EXPECT_EQ(report.substr(report.size() - rest.size()), rest);
}

TEST_F(ReportTest, XmlReportListsEveryTestWithItsResultAndException)
{
    // Only the failed assertion has the source and line elements; the entry of the error ends
    // after its message.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<TestResults>\n"
        "  <Title>All Tests</Title>\n"
        "  <DateTimeRan>X</DateTimeRan>\n"
        "  <NumberOfRunTests>3</NumberOfRunTests>\n"
        "  <NumberOfErrors>1</NumberOfErrors>\n"
        "  <NumberOfFailures>1</NumberOfFailures>\n"
        "  <TotalElapsedTime>X</TotalElapsedTime>\n"
        "  <TestListing>\n"
        "    <TestSuite Name=\"TReportedTests\" NumberOfRunTests=\"3\" NumberOfErrors=\"1\" "
        "NumberOfFailures=\"1\" ElapsedTime=\"T\">\n"
        "      <Test Name=\"TestPasses\" Result=\"Passed\" ElapsedTime=\"T\"/>\n"
        "      <Test Name=\"TestFails\" Result=\"Failed\" ElapsedTime=\"T\">\n"
        "        <ExceptionClass>EAssertionFailedError</ExceptionClass>\n"
        "        <ExceptionMessage>expected &lt;10&gt; &amp; got &quot;11&quot;</ExceptionMessage>\n"
        "        <SourceUnitName>ReportTest.cpp</SourceUnitName>\n"
        "        <SourceMethodName>{anonymous}::TReportedTests::TestFails</SourceMethodName>\n"
        "        <LineNumber>L</LineNumber>\n"
        "      </Test>\n"
        "      <Test Name=\"TestErrs\" Result=\"Error\" ElapsedTime=\"T\">\n"
        "        <ExceptionClass>std::runtime_error</ExceptionClass>\n"
        "        <ExceptionMessage>bad\xEF\xBF\xBD byte \xEF\xBF\xBD</ExceptionMessage>\n"
        "      </Test>\n"
        "    </TestSuite>\n"
        "  </TestListing>\n"
        "</TestResults>\n";
    EXPECT_EQ(WithoutTimes(WriteXmlReport(FResult)), expected);
}

// An error whose exception carries what the server said and where an activation looked.
class TDetailedTests : public TTestCase {
public:
    void TestErrs()
    {
        Exception error("HResult = 80040154");
        // The details must come out in the order they are added here: server first, then
        // activation.
        error.AddDetail("server", "Cannot save \"c:\\Donnees\\test.xls\": the folder <c:\\Donnees> does not exist.");
        error.AddDetail("activation", "ProgID \"Excel.Application\" in the prefix /p");
        throw error;
    }
};
QUILLMARK_PUBLISHED_TESTS(TDetailedTests, TestErrs)

TEST(ReportDetailsTest, TheExceptionsDetailsFollowTheMessageUnchanged)
{
    RegisterTest<TDetailedTests>();
    TTestResult result;
    GetTestRegistry().Run(result);
    // Released before the result is read, so the failure must hold its texts itself. The test
    // object is gone from here on, and the failure's FailedTest pointer must not be followed.
    ReleaseTestRegistry();
    // An assertion rather than an expectation, since front() on an empty list is undefined.
    ASSERT_EQ(result.GetFailures().size(), 1u);
    const TTestFailure& failure = result.GetFailures().front();
    EXPECT_EQ(failure.ExceptionMessage, "HResult = 80040154");
    ASSERT_EQ(failure.ExceptionDetails.size(), 2u);
    EXPECT_EQ(failure.ExceptionDetails[0].Label, "server");
    EXPECT_EQ(failure.ExceptionDetails[1].Text, "ProgID \"Excel.Application\" in the prefix /p");

    // The message attribute holds the message alone. The details appear only in the element's
    // text, each on its own indented line after the class name and message.
    EXPECT_NE(
        WriteJUnitReport(result).find(
            "<error message=\"HResult = 80040154\" type=\"Exception\">Exception: HResult = 80040154\n"
            "  server: Cannot save &quot;c:\\Donnees\\test.xls&quot;: the folder &lt;c:\\Donnees&gt; does not exist.\n"
            "  activation: ProgID &quot;Excel.Application&quot; in the prefix /p</error>"),
        std::string::npos)
        << WriteJUnitReport(result);
    // Here each detail is an element of its own, with its label as an attribute.
    EXPECT_NE(WriteXmlReport(result).find(
                  "        <ExceptionMessage>HResult = 80040154</ExceptionMessage>\n"
                  "        <ExceptionDetail Label=\"server\">Cannot save &quot;c:\\Donnees\\test.xls&quot;: the folder "
                  "&lt;c:\\Donnees&gt; does not exist.</ExceptionDetail>\n"
                  "        <ExceptionDetail Label=\"activation\">ProgID &quot;Excel.Application&quot; in the prefix "
                  "/p</ExceptionDetail>\n"),
              std::string::npos)
        << WriteXmlReport(result);
}

TEST(ReportEmptyRunTest, NoTestRunGivesEmptyButWellFormedReports)
{
    TTestResult result;
    EXPECT_NE(WriteJUnitReport(result).find("tests=\"0\" failures=\"0\" errors=\"0\""), std::string::npos);
    EXPECT_NE(WriteJUnitReport(result).find("</testsuites>"), std::string::npos);
    // The listing keeps its opening and closing tags even with no suite between them.
    EXPECT_NE(WriteXmlReport(result).find("<TestListing>\n  </TestListing>"), std::string::npos);
}

TEST_F(ReportTest, ANotRunCountIsWrittenOnlyWhenGiven)
{
    const struct {
        // An empty optional leaves the count out of both reports, while 0 is a given count and is
        // written.
        std::optional<int> NotRun;
        const char* XmlLine; // null: no such element
        // The text runs from errors to time, so the first row also shows that nothing stands
        // between them, and the others fix the place of disabled.
        const char* JUnitCounts;
    } cases[] = {
        {std::nullopt, nullptr, "errors=\"1\" time="},
        {0, "\n  <NumberOfNotRunTests>0</NumberOfNotRunTests>\n  <TotalElapsedTime>",
         "errors=\"1\" disabled=\"0\" time="},
        {4, "\n  <NumberOfNotRunTests>4</NumberOfNotRunTests>\n  <TotalElapsedTime>",
         "errors=\"1\" disabled=\"4\" time="},
    };
    const std::string plainJUnit = WriteJUnitReport(FResult);
    for (const auto& row : cases) {
        const std::string xml = WriteXmlReport(FResult, "All Tests", row.NotRun);
        const std::string junit = WriteJUnitReport(FResult, "All Tests", row.NotRun);
        if (row.XmlLine != nullptr) {
            EXPECT_NE(xml.find(row.XmlLine), std::string::npos) << xml;
        } else {
            // NumberOfRunTests does not contain this text, so the search can find only the element
            // for tests not run.
            EXPECT_EQ(xml.find("NotRun"), std::string::npos) << xml;
            EXPECT_EQ(junit.find("disabled"), std::string::npos) << junit;
        }
        EXPECT_NE(junit.find(row.JUnitCounts), std::string::npos) << junit;
        // The tests left out have no entry: the listing holds the run's three tests.
        EXPECT_EQ(std::count(junit.begin(), junit.end(), '\n'), std::count(plainJUnit.begin(), plainJUnit.end(), '\n'));
    }
}

struct TEscapeCase {
    // A C string ends at its first zero byte, so an input with one cannot be a row and is checked
    // after the loop.
    const char* Input;
    // In an attribute, tab and line feed are escaped as well, because an XML parser turns raw ones
    // into spaces. In text they stay, and only the carriage return is escaped, as a parser would
    // read it as a line feed.
    TXmlContext Context;
    const char* Expected;
};

TEST(XmlTextTest, EscapesMarkupAndReplacesWhatXmlCannotHold)
{
    // Malformed sequences are replaced byte by byte: C0 AF gives two replacement characters, ED A0
    // 80 three and F4 90 80 80 four. EF BF BF is well-formed UTF-8 for a character XML forbids, so
    // the three bytes give one.
    const TEscapeCase cases[] = {
        {"a&b<c>d\"e'f", TXmlContext::Attribute, "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
        {"t\tn\nr\r", TXmlContext::Attribute, "t&#9;n&#10;r&#13;"},
        {"t\tn\nr\r", TXmlContext::Text, "t\tn\nr&#13;"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", TXmlContext::Text, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\x01\x1F", TXmlContext::Text, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"x\xFFy", TXmlContext::Text, "x\xEF\xBF\xBDy"},                                             // not a lead byte
        {"x\xC3", TXmlContext::Text, "x\xEF\xBF\xBD"},                                               // cut short
        {"\xC0\xAF", TXmlContext::Text, "\xEF\xBF\xBD\xEF\xBF\xBD"},                                 // overlong '/'
        {"\xED\xA0\x80", TXmlContext::Text, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                 // surrogate
        {"\xF4\x90\x80\x80", TXmlContext::Text, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // past U+10FFFF
        {"\xEF\xBF\xBF", TXmlContext::Text, "\xEF\xBF\xBD"},                                         // U+FFFF
    };
    for (const TEscapeCase& c : cases) {
        EXPECT_EQ(EscapeXml(c.Input, c.Context), c.Expected) << "input: " << c.Input;
    }
    // The length of 3 keeps the zero byte, without which the string would be just "a". The
    // expected literal is split before the b, which would otherwise be read as one more digit of
    // the hex escape.
    EXPECT_EQ(EscapeXml(std::string("a\0b", 3)), "a\xEF\xBF\xBD"
                                                 "b");
}

// A C++ locale whose decimal point is ',' (no such C locale is installed here).
class TCommaDecimal : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
};

TEST(SecondsTextTest, SecondsUseAPointWhateverTheGlobalLocale)
{
    // The locale takes ownership of the facet, so the new needs no delete. The call returns the
    // locale that was in force, which is needed to restore it.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new TCommaDecimal));
    const std::string text = SecondsText(1.5);
    const std::string tiny = SecondsText(0.0004);
    const std::string negative = SecondsText(-2.0);
    const std::string huge = SecondsText(1e300);
    const std::string duration = DurationText(1.5);
    // Restored before the first check, so that neither googletest's messages nor later tests run
    // with the comma.
    std::locale::global(previous);
    EXPECT_EQ(text, "1.500");
    EXPECT_EQ(duration, "1.500 s");
    // Three decimals are written, so 0.0004 rounds down to zero.
    EXPECT_EQ(tiny, "0.000");
    // A negative time is written as zero.
    EXPECT_EQ(negative, "0.000");
    // Very large values are capped at 1000000000 seconds, which keeps the text short.
    EXPECT_EQ(huge, "1000000000.000");
}

TEST_F(ReportTest, ReportsUseAPointUnderACommaLocale)
{
    // FResult was filled in SetUp under the previous locale; only the writing happens under the
    // comma.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new TCommaDecimal));
    const std::string junit = WriteJUnitReport(FResult);
    const std::string xml = WriteXmlReport(FResult);
    std::locale::global(previous);
    const std::regex commaTime(R"((time|ElapsedTime)="[0-9]+,)");
    EXPECT_FALSE(std::regex_search(junit, commaTime));
    EXPECT_FALSE(std::regex_search(xml, commaTime));
    // Without this the two checks above would also pass on a report that held no times at all. It
    // asks for exactly three decimals too.
    EXPECT_TRUE(std::regex_search(junit, std::regex(R"(time="[0-9]+\.[0-9]{3}")")));
}
} // namespace
