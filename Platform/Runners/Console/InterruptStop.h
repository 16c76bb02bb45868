#pragma once
// SIGINT and SIGTERM during a console run: the test case running completes, no further one
// starts, and the runner reports what ran and ends with 128 + the signal. A second signal ends
// the process at once, as it would without this.

#include "Platform/TestFramework/TestListener.h"

class TTestResult;

class TInterruptStop : public ITestListener {
public:
  // Catches both signals for as long as the object lives; the earlier handlers come back after.
  explicit TInterruptStop(TTestResult& aResult);
  ~TInterruptStop() override;
  TInterruptStop(const TInterruptStop&) = delete;
  TInterruptStop& operator=(const TInterruptStop&) = delete;

  // The signal that came, 0 when none did.
  static int ReceivedSignal() noexcept;
  // Forgets a signal that came (for a next run in the same process).
  static void Forget() noexcept;

  void StartTest(TTest& aTest) override;
  void EndTest(TTest& aTest) override;
  void AddFailure(TTest& aTest, const TTestFailure& aFailure) override;
  void AddError(TTest& aTest, const TTestFailure& anError) override;

private:
  void StopIfSignalled();

  TTestResult& FResult;
  void (*FPreviousInterrupt)(int);
  void (*FPreviousTerminate)(int);
};

// The exit status of a run ended by aSignal.
constexpr int ExitStatusForSignal(int aSignal) noexcept { return 128 + aSignal; }

// "SIGINT", "SIGTERM", else "a signal".
const char* SignalName(int aSignal) noexcept;
