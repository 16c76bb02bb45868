#pragma once

// Process-wide log of invoke lines. Lines are kept in memory while the log is active and
// written to "Diagnostics.txt" when the program ends. Observers (the GUI runner) see every
// line handed to LogMessage even while the file log is inactive.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The name of the file the log is saved to at shutdown, relative to the current directory.
inline constexpr const char* DiagnosticsFileName = "Diagnostics.txt";

// Module start-up: an empty list, active or not.
void InitializeDiagnostics(bool anActive);

// Module shutdown: saves the list to DiagnosticsFileName and empties it. Raises EFCreateError
// naming the file when it cannot be written; the list is then kept.
void FinalizeDiagnostics();

// Writes every line followed by CR LF, bytes unconverted; an empty list gives an empty file.
// Raises EFCreateError naming the file's name when the file cannot be written.
void SaveDiagnostics(const std::filesystem::path& aFileName);

// Appends aMsg when the log is active and hands it to every observer.
void LogMessage(const std::string& aMsg);

// The setting that makes the log active.
inline constexpr const char* DiagnosticsSettingName = "QUILLMARK_DIAGNOSTICS";

// QUILLMARK_DIAGNOSTICS read as a switch, in any letter case: 1, true, yes, on give true; 0,
// false, no, off, an empty value or no setting give false; anything else gives nullopt.
std::optional<bool> DiagnosticsActiveFromEnvironment();

void SetDiagnosticsActive(bool anActive);
bool DiagnosticsActive();

// The lines recorded so far, oldest first.
const std::vector<std::string>& DiagnosticsLines();

namespace diagnostics_detail {
// Active or observed; kept up to date by the module. Read inline by every invoke.
extern bool LogWantedFlag;
} // namespace diagnostics_detail

// True when a line handed to LogMessage would be seen by anyone: callers build lines only then.
inline bool LogWanted() noexcept { return diagnostics_detail::LogWantedFlag; }

using DiagnosticsObserver = std::function<void(const std::string&)>;

// Removes its observer when destroyed. Move-only.
class DiagnosticsObserverToken {
public:
    DiagnosticsObserverToken() = default;
    DiagnosticsObserverToken(DiagnosticsObserverToken&& anOther) noexcept;
    DiagnosticsObserverToken& operator=(DiagnosticsObserverToken&& anOther) noexcept;
    DiagnosticsObserverToken(const DiagnosticsObserverToken&) = delete;
    DiagnosticsObserverToken& operator=(const DiagnosticsObserverToken&) = delete;
    ~DiagnosticsObserverToken();

    // Removes the observer now; the token is then empty.
    void Reset();

private:
    friend DiagnosticsObserverToken AddDiagnosticsObserver(DiagnosticsObserver anObserver);
    explicit DiagnosticsObserverToken(std::size_t anId) : FId(anId) {}

    std::size_t FId = 0; // 0: no observer
};

// Observers must not raise: they run inside every invoke.
[[nodiscard]] DiagnosticsObserverToken AddDiagnosticsObserver(DiagnosticsObserver anObserver);
