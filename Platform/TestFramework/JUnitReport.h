#pragma once
// The run as a JUnit XML report:
//
//   <testsuites name= tests= failures= errors= time=>
//     <testsuite name="TTestCaseExcel" tests= failures= errors= skipped="0" time=>
//       <testcase name="TestHookUp" classname="TTestCaseExcel" time="0.002">
//         <failure message= type="EAssertionFailedError">details</failure>   or <error ...>
//       </testcase>
//
// Counts equal the children they count; times are seconds with a '.' whatever the locale;
// text and attributes are escaped (invalid UTF-8 and characters XML forbids become U+FFFD).

#include <string>

class TTestResult;

std::string WriteJUnitReport(const TTestResult& aResult, const std::string& aName = "All Tests");
