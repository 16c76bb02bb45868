#pragma once
// The run as an XML document (what the runner window shows on its report page).
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <TestResults>
//     <Title>...</Title>
//     <DateTimeRan>2026-01-31 12:00:00</DateTimeRan>    (UTC)
//     <NumberOfRunTests>5</NumberOfRunTests> <NumberOfErrors>0</NumberOfErrors>
//     <NumberOfFailures>0</NumberOfFailures>
//     <NumberOfLeaks>1</NumberOfLeaks>                    (only when a test leaked)
//     <NumberOfNotRunTests>0</NumberOfNotRunTests>        (only when a count is given)
//     <TotalElapsedTime>0.012</TotalElapsedTime>
//     <TestListing>
//       <TestSuite Name="TTestCaseExcel" NumberOfRunTests= NumberOfErrors= NumberOfFailures=
//                  [NumberOfLeaks=] ElapsedTime=>
//         <Test Name="TestHookUp" Result="Passed|Failed|Error|Leaked" ElapsedTime="0.002">
//           (failed or in error:) <ExceptionClass>, <ExceptionMessage>, <SourceUnitName>,
//                         <SourceMethodName>, <LineNumber> (when known),
//                         <ExceptionDetail Label="server"> (one per detail), <TearDownNote>
//           (objects left alive, whatever the result:)
//           <Leaks Count="1">
//             <Leak Kind="Range" CreatedBy="Cells(1, 1)" References="1" Count="1">Range from
//               Cells(1, 1), 1 reference</Leak>    (or Owner= for a module that lists nothing)
//           </Leaks>
//         </Test>
//       </TestSuite>
//     </TestListing>
//   </TestResults>
//
// Suites appear in the order their first test ran. Times are seconds with a '.' whatever the
// locale. Text is escaped; bytes that are not valid UTF-8 or not allowed in XML become U+FFFD.

#include <optional>
#include <string>

class TTestResult;

// aNotRunCount, when given, is the number of tests the runner had that this run left out
// (unticked, filtered out, or not reached after a Stop).
std::string WriteXmlReport(const TTestResult& aResult, const std::string& aTitle = "All Tests",
                           std::optional<int> aNotRunCount = std::nullopt);
