/*
 * Records a signal in a process-wide flag that is polled through Received(), so the handler itself
 * does next to nothing. Creating or destroying the object leaves the flag alone; only Forget()
 * clears it.
 */
#include "Platform/TestFramework/InterruptSignals.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t gReceivedSignal = 0;

extern "C" void RememberSignal(int aSignal)
{
    gReceivedSignal = aSignal;
    // The next one of the same kind takes the system's default action: ends the process.
    std::signal(aSignal, SIG_DFL);
}
} // namespace

TInterruptSignals::TInterruptSignals()
    : FPreviousInterrupt(std::signal(SIGINT, RememberSignal)), FPreviousTerminate(std::signal(SIGTERM, RememberSignal))
{}

TInterruptSignals::~TInterruptSignals()
{
    // SIG_ERR means that installing the handler failed, so it is no handler to restore; the
    // default action is set instead.
    std::signal(SIGINT, FPreviousInterrupt == SIG_ERR ? SIG_DFL : FPreviousInterrupt);
    std::signal(SIGTERM, FPreviousTerminate == SIG_ERR ? SIG_DFL : FPreviousTerminate);
}

int TInterruptSignals::Received() noexcept { return gReceivedSignal; }

void TInterruptSignals::Forget() noexcept { gReceivedSignal = 0; }

const char* SignalName(int aSignal) noexcept
{
    switch (aSignal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "a signal";
    }
}
