#pragma once
// SIGINT and SIGTERM while a runner runs: caught for as long as the object lives, so that the run
// ends after the test running then and the program still writes its report and its log, then
// exits with 128 + the signal. A second signal of the same kind ends the process at once, as it
// would without this. The earlier handlers come back when the object goes.

class TInterruptSignals {
public:
    TInterruptSignals();
    ~TInterruptSignals();
    TInterruptSignals(const TInterruptSignals&) = delete;
    TInterruptSignals& operator=(const TInterruptSignals&) = delete;

    // The signal that came, 0 when none did.
    static int Received() noexcept;
    // Forgets a signal that came (for a next run in the same process).
    static void Forget() noexcept;

private:
    void (*FPreviousInterrupt)(int);
    void (*FPreviousTerminate)(int);
};

// The exit status of a run ended by aSignal.
constexpr int ExitStatusForSignal(int aSignal) noexcept { return 128 + aSignal; }

// "SIGINT", "SIGTERM", else "a signal".
const char* SignalName(int aSignal) noexcept;
