#pragma once
// Running a chosen part of a tree (the runners' ticked tests, the console's --suite/--test).

#include <functional>
#include <vector>

class TTest;
class TTestResult;

// Decides for each test case whether it runs.
using TTestSelector = std::function<bool(const TTest& aTestCase)>;

// Runs, in tree order, every test case at or below aRoot that anIsSelected accepts; stops
// between test cases once aResult.IsStopRequested().
void RunSelectedTests(TTest& aRoot, const TTestSelector& anIsSelected, TTestResult& aResult);

// Runs each of aTests (test cases or suites) in the order given, stopping between test cases
// once a stop is requested. Pass them in tree order to run in tree order.
void RunTests(const std::vector<TTest*>& aTests, TTestResult& aResult);

// Every test case at or below aRoot, in tree order.
std::vector<TTest*> CollectTestCases(TTest& aRoot);
