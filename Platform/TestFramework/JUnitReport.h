#pragma once
// The run as a JUnit XML report:
//
//   <testsuites name= tests= failures= errors= [disabled=] time= timestamp=>
//     <testsuite name="TTestCaseExcel" tests= failures= errors= skipped="0" time=>
//       <testcase name="TestHookUp" classname="TTestCaseExcel" time="0.002">
//         <failure message= type="EAssertionFailedError">details</failure>   or <error ...>
//         <failure message="leaked 1 object" type="Leak">the objects</failure>  (a leaked test)
//       </testcase>
//
// A leaked test counts among the failures; a failure or error that also left objects alive
// adds "also leaked N objects: ..." to its text.
// Counts equal the children they count; times are seconds with a '.' whatever the locale;
// text and attributes are escaped (invalid UTF-8 and characters XML forbids become U+FFFD).

#include <optional>
#include <string>

class TTestResult;

// aNotRunCount, when given, is written as "disabled": the tests the runner had that this run
// left out (unticked, filtered out, or not reached after a Stop). They have no <testcase>.
std::string WriteJUnitReport(const TTestResult& aResult, const std::string& aName = "All Tests",
                             std::optional<int> aNotRunCount = std::nullopt);
