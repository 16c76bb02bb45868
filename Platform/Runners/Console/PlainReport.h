#pragma once
// The plain-text report of a run: a heading when one is given (the prefix in use), one line per
// test case (with a line under it naming what it left alive, if anything), then each failure
// and error with its class, message and (when known) where it was raised, then the totals
// (the leaked tests only when there are some):
//
//   Prefix: /home/me/.quillmark (default)
//
//   TTestCaseExcel.TestHookUp: passed (0.004 s)
//   TTestCaseExcel.TestRowFormatting: FAILED (0.003 s)
//   TLeakDemo.TestKeepsARange: LEAKED (0.002 s)
//      leaked 1 object: Range from Cells(1, 1), 1 reference
//
//   1) Failure: TTestCaseExcel.TestRowFormatting
//      EAssertionFailedError: Row height is 60
//      at TTestCaseExcel::TestRowFormatting (TestCaseExcel.cpp:140)
//
//   2) Error: TTestCaseExcel.TestHookUp
//      Exception: [SETUP] External software raised an exception, HResult = ...
//      server: Cannot save "c:\Donnees\test.xls": the folder "c:\Donnees" does not exist.
//
//   Quillmark Test Program: 6 run, 1 failure, 1 error, 1 leak (0.021 s)

#include <string>

class TTestResult;

std::string WritePlainReport(const TTestResult& aResult, const std::string& aTitle, const std::string& aHeading = {});
