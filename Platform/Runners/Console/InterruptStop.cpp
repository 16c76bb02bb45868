#include "Platform/Runners/Console/InterruptStop.h"

#include <csignal>

#include "Platform/TestFramework/TestResult.h"

namespace {
volatile std::sig_atomic_t gReceivedSignal = 0;

extern "C" void RememberSignal(int aSignal) {
  gReceivedSignal = aSignal;
  // The next one of the same kind takes the system's default action: ends the process.
  std::signal(aSignal, SIG_DFL);
}
}  // namespace

TInterruptStop::TInterruptStop(TTestResult& aResult)
    : FResult(aResult),
      FPreviousInterrupt(std::signal(SIGINT, RememberSignal)),
      FPreviousTerminate(std::signal(SIGTERM, RememberSignal)) {}

TInterruptStop::~TInterruptStop() {
  std::signal(SIGINT, FPreviousInterrupt == SIG_ERR ? SIG_DFL : FPreviousInterrupt);
  std::signal(SIGTERM, FPreviousTerminate == SIG_ERR ? SIG_DFL : FPreviousTerminate);
}

int TInterruptStop::ReceivedSignal() noexcept { return gReceivedSignal; }

void TInterruptStop::Forget() noexcept { gReceivedSignal = 0; }

void TInterruptStop::StopIfSignalled() {
  if (gReceivedSignal != 0) {
    FResult.RequestStop();
  }
}

void TInterruptStop::StartTest(TTest&) { StopIfSignalled(); }

void TInterruptStop::EndTest(TTest&) { StopIfSignalled(); }

void TInterruptStop::AddFailure(TTest&, const TTestFailure&) {}

void TInterruptStop::AddError(TTest&, const TTestFailure&) {}

const char* SignalName(int aSignal) noexcept {
  switch (aSignal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "a signal";
  }
}
