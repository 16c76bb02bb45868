#pragma once
// What a run records: counts, the failures and errors, one entry per test case run (with its
// elapsed time and what it left alive), the listeners, and the stop request checked between
// tests.
//
// A TTestResult collects one run; use a fresh one per run. Running the same tests again with
// the same result appends to it.

#include <chrono>
#include <string>
#include <vector>

#include <memory>

#include "Platform/TestFramework/TestFailure.h"
#include "Platform/TestFramework/TestLeaks.h"

class TTest;
class TTestCase;
class ITestListener;
class ILiveObjectProbe;

// Leaked: the test passed but left objects alive that were not alive before its SetUp.
enum class TTestOutcome { Passed, Failed, Error, Leaked };

// One test case that ran.
struct TTestRun {
    TTest* Test = nullptr;
    std::string TestName;
    std::string TestSuiteName;
    TTestOutcome Outcome = TTestOutcome::Passed;
    double ElapsedSeconds = 0.0; // SetUp, method and TearDown together
    int FailureIndex = -1;       // index into GetFailures() when failed or in error
    TTestLeaks Leaks;            // what it left alive, whatever its outcome; none unchecked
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
    // With a live-object probe, what is alive is taken before SetUp and again once the protocol
    // is over; a test that passed but left objects alive is Leaked. Does nothing when a stop was
    // requested.
    void RunTestCase(TTestCase& aTest);

    // The probe this result asks (InstalledLiveObjectProbe() when it was created); null: no test
    // is checked for what it leaves alive.
    void SetLiveObjectProbe(std::shared_ptr<ILiveObjectProbe> aProbe) { FProbe = std::move(aProbe); }
    // Whether leaked tests still let the run count as successful (--allow-leaks).
    void SetLeaksAllowed(bool anAllowed) noexcept { FLeaksAllowed = anAllowed; }
    bool LeaksAllowed() const noexcept { return FLeaksAllowed; }

    // The window's Stop: the test case running now completes, no further one starts.
    void RequestStop() noexcept { FStopRequested = true; }
    bool IsStopRequested() const noexcept { return FStopRequested; }

    int RunCount() const noexcept { return static_cast<int>(FRuns.size()); }
    int FailureCount() const noexcept { return FFailureCount; }
    int ErrorCount() const noexcept { return FErrorCount; }
    // The tests whose outcome is Leaked.
    int LeakCount() const noexcept { return FLeakCount; }
    // No failure, no error, and no leak unless leaks are allowed.
    bool WasSuccessful() const noexcept
    {
        return FFailureCount == 0 && FErrorCount == 0 && (FLeaksAllowed || FLeakCount == 0);
    }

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
    std::shared_ptr<ILiveObjectProbe> FProbe;
    int FFailureCount = 0;
    int FErrorCount = 0;
    int FLeakCount = 0;
    bool FLeaksAllowed = false;
    bool FStopRequested = false;
    std::chrono::system_clock::time_point FStartTime;
};
