#pragma once
// What a run records: counts, the failures and errors, one entry per test case run (with its
// elapsed time), the listeners, and the stop request checked between tests.
//
// A TTestResult collects one run; use a fresh one per run. Running the same tests again with
// the same result appends to it.

#include <chrono>
#include <string>
#include <vector>

#include "Platform/TestFramework/TestFailure.h"

class TTest;
class TTestCase;
class ITestListener;

enum class TTestOutcome { Passed, Failed, Error };

// One test case that ran.
struct TTestRun {
  TTest* Test = nullptr;
  std::string TestName;
  std::string TestSuiteName;
  TTestOutcome Outcome = TTestOutcome::Passed;
  double ElapsedSeconds = 0.0;   // SetUp, method and TearDown together
  int FailureIndex = -1;         // index into GetFailures() when not passed
};

class TTestResult {
public:
  TTestResult();
  TTestResult(const TTestResult&) = delete;
  TTestResult& operator=(const TTestResult&) = delete;

  // Listeners are not owned; remove one before it is destroyed. Adding one twice is ignored.
  void AddListener(ITestListener& aListener);
  void RemoveListener(ITestListener& aListener);

  // Runs one test case under the run protocol: SetUp, the method, TearDown (TearDown whether or
  // not the method raised; neither the method nor TearDown when SetUp raised). An
  // EAssertionFailedError is a failure, anything else an error; a message raised in SetUp gets
  // the prefix "[SETUP] ", one raised in TearDown after the method completed "[TEARDOWN] ".
  // Does nothing when a stop was requested.
  void RunTestCase(TTestCase& aTest);

  // The window's Stop: the test case running now completes, no further one starts.
  void RequestStop() noexcept { FStopRequested = true; }
  bool IsStopRequested() const noexcept { return FStopRequested; }

  int RunCount() const noexcept { return static_cast<int>(FRuns.size()); }
  int FailureCount() const noexcept { return FFailureCount; }
  int ErrorCount() const noexcept { return FErrorCount; }
  bool WasSuccessful() const noexcept { return FFailureCount == 0 && FErrorCount == 0; }

  // Failures and errors in the order they happened (TTestFailure::IsFailure tells which).
  const std::vector<TTestFailure>& GetFailures() const noexcept { return FFailures; }
  // Every test case that ran, in run order.
  const std::vector<TTestRun>& GetRuns() const noexcept { return FRuns; }
  // The latest run of aTest, nullptr when it did not run.
  const TTestRun* FindRun(const TTest& aTest) const noexcept;
  // Sum of the elapsed times of the test cases run.
  double TotalElapsedSeconds() const noexcept;
  // When this result was created (the reports' date of the run).
  std::chrono::system_clock::time_point StartTime() const noexcept { return FStartTime; }

private:
  void Record(TTestCase& aTest, TTestRun aRun, TTestFailure* aFailure);

  std::vector<ITestListener*> FListeners;
  std::vector<TTestFailure> FFailures;
  std::vector<TTestRun> FRuns;
  int FFailureCount = 0;
  int FErrorCount = 0;
  bool FStopRequested = false;
  std::chrono::system_clock::time_point FStartTime;
};
