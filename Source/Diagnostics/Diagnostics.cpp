/*
 * Keeps log lines and observers in one process-wide state, and a flag that lets callers skip
 * building lines nobody would read. LogMessage stores a line only while the log is active, then
 * passes it to the observers either way. Registering an observer yields a token that owns the
 * registration and removes it on Reset or destruction. No lock guards the state here.
 */
#include "Source/Diagnostics/Diagnostics.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace diagnostics_detail {
bool LogWantedFlag = false;
} // namespace diagnostics_detail

namespace {

struct ObserverEntry {
    std::size_t Id;
    DiagnosticsObserver Callback;
};

struct DiagnosticsState {
    std::vector<std::string> Lines;
    bool Active = false;
    std::vector<ObserverEntry> Observers;
    std::size_t NextObserverId = 1;
};

// Function-local so the log exists before any other module's static initialisation uses it.
DiagnosticsState& State()
{
    static DiagnosticsState state;
    return state;
}

// Must run after every change to Active or Observers, since callers test only the cached flag.
void UpdateLogWanted() { diagnostics_detail::LogWantedFlag = State().Active || !State().Observers.empty(); }

void RemoveObserver(std::size_t anId)
{
    auto& observers = State().Observers;
    std::erase_if(observers, [anId](const ObserverEntry& anEntry) { return anEntry.Id == anId; });
    UpdateLogWanted();
}

void NotifyObservers(const std::string& aMsg)
{
    // A copy, so an observer may remove itself (or another) while being told.
    const std::vector<ObserverEntry> observers = State().Observers;
    // An observer removed during this loop still gets the current message; one added meanwhile
    // starts with the next.
    for (const ObserverEntry& entry : observers)
        entry.Callback(aMsg);
}

} // namespace

void InitializeDiagnostics(bool anActive)
{
    State().Lines.clear();
    State().Active = anActive;
    UpdateLogWanted();
}

void FinalizeDiagnostics()
{
    // Runs even when the log is inactive, so an empty list still replaces the file's contents.
    SaveDiagnostics(DiagnosticsFileName);
    State().Lines.clear();
}

void LogMessage(const std::string& aMsg)
{
    DiagnosticsState& state = State();
    if (state.Active)
        state.Lines.push_back(aMsg);
    if (!state.Observers.empty())
        NotifyObservers(aMsg);
}

std::optional<bool> DiagnosticsActiveFromEnvironment()
{
    const char* setting = std::getenv(DiagnosticsSettingName);
    std::string value = setting != nullptr ? setting : "";
    // Lowercasing lets "Yes" match "yes"; spaces are kept, so "on " gives nullopt. The unsigned
    // char parameter keeps negative char values out of tolower.
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char aCharacter) { return static_cast<char>(std::tolower(aCharacter)); });
    for (const char* on : {"1", "true", "yes", "on"})
        if (value == on)
            return true;
    for (const char* off : {"", "0", "false", "no", "off"})
        if (value == off)
            return false;
    return std::nullopt;
}

void SetDiagnosticsActive(bool anActive)
{
    State().Active = anActive;
    UpdateLogWanted();
}

bool DiagnosticsActive() { return State().Active; }

const std::vector<std::string>& DiagnosticsLines() { return State().Lines; }

DiagnosticsObserverToken AddDiagnosticsObserver(DiagnosticsObserver anObserver)
{
    DiagnosticsState& state = State();
    // Ids start at 1 and aren't reused after removal, leaving 0 to mean an empty token.
    const std::size_t id = state.NextObserverId++;
    state.Observers.push_back(ObserverEntry{id, std::move(anObserver)});
    UpdateLogWanted();
    return DiagnosticsObserverToken(id);
}

DiagnosticsObserverToken::DiagnosticsObserverToken(DiagnosticsObserverToken&& anOther) noexcept
    : FId(std::exchange(anOther.FId, 0))
{}

DiagnosticsObserverToken& DiagnosticsObserverToken::operator=(DiagnosticsObserverToken&& anOther) noexcept
{
    if (this != &anOther) {
        // Drops the observer held so far; overwriting FId alone would leave it registered with no
        // token to remove it.
        Reset();
        FId = std::exchange(anOther.FId, 0);
    }
    return *this;
}

DiagnosticsObserverToken::~DiagnosticsObserverToken() { Reset(); }

void DiagnosticsObserverToken::Reset()
{
    if (FId != 0)
        RemoveObserver(std::exchange(FId, 0));
}
