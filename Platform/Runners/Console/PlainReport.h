#pragma once
// The plain-text report of a run: a heading when one is given (the prefix in use), one line per
// test case, then each failure and error with its class, message and (when known) where it was
// raised, then the totals:
//
//   Prefix: /home/me/.quillmark (default)
//
//   TTestCaseExcel.TestHookUp: passed (0.004 s)
//   TTestCaseExcel.TestRowFormatting: FAILED (0.003 s)
//
//   1) Failure: TTestCaseExcel.TestRowFormatting
//      EAssertionFailedError: Row height is 60
//      at TTestCaseExcel::TestRowFormatting (TestCaseExcel.cpp:140)
//
//   2) Error: TTestCaseExcel.TestHookUp
//      Exception: [SETUP] External software raised an exception, HResult = ...
//      server: Cannot save "c:\Donnees\test.xls": the folder "c:\Donnees" does not exist.
//
//   Quillmark Test Program: 5 run, 1 failure, 0 errors (0.021 s)

#include <string>

class TTestResult;

std::string WritePlainReport(const TTestResult& aResult, const std::string& aTitle,
                             const std::string& aHeading = {});
