/*
 * Works out whether a window could be shown and words the reason when it could not. The
 * environment is read, command-line options are laid over it, and MissingDisplayReason then tries
 * the named platforms, or goes by the two display variables when none is named. An empty reason
 * means that a window can be shown. The X test is a function passed in, so the caller decides
 * whether the connection is closed again or held through THeldXConnection.
 */
#include "Platform/Runners/Gui/DisplayCheck.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

namespace {

std::string EnvironmentValue(const char* aName)
{
    // getenv returns null for an unset variable, from which no string may be built. Unset and
    // empty look the same from here on.
    const char* value = std::getenv(aName);
    return value != nullptr ? value : "";
}

std::vector<std::string> PlatformNames(const std::string& aQpaPlatform)
{
    std::vector<std::string> names;
    std::istringstream candidates(aQpaPlatform);
    std::string candidate;
    while (std::getline(candidates, candidate, ';')) {
        // "wayland;xcb:option" gives "wayland" and "xcb". Without a colon find returns npos and
        // the whole piece is kept. Empty pieces are skipped, so ";" alone counts as naming no
        // platform.
        std::string name = candidate.substr(0, candidate.find(':'));
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

std::string XReason(const TDisplayEnvironment& anEnvironment, const TXDisplayProbe& aCanConnectToX)
{
    if (anEnvironment.Display.empty())
        return "DISPLAY is not set";
    if (!aCanConnectToX(anEnvironment.Display))
        return "cannot connect to the X display \"" + anEnvironment.Display + "\"";
    return {};
}

std::string WaylandReason(const TDisplayEnvironment& anEnvironment)
{
    // Judged by the variable alone; no connection is tried as it is for X.
    return anEnvironment.WaylandDisplay.empty() ? "WAYLAND_DISPLAY is not set" : "";
}

std::string ReasonFor(const std::string& aPlatform, const TDisplayEnvironment& anEnvironment,
                      const TXDisplayProbe& aCanConnectToX)
{
    if (aPlatform == "xcb")
        return XReason(anEnvironment, aCanConnectToX);
    // The prefix also takes in names such as "wayland-egl", while "xcb" above must match exactly.
    if (aPlatform.starts_with("wayland"))
        return WaylandReason(anEnvironment);
    return {}; // offscreen, minimal, vnc, eglfs, linuxfb...: no display server needed
}

} // namespace

TDisplayEnvironment ReadDisplayEnvironment()
{
    return {EnvironmentValue("QT_QPA_PLATFORM"), EnvironmentValue("DISPLAY"), EnvironmentValue("WAYLAND_DISPLAY")};
}

TDisplayEnvironment WithCommandLineOptions(TDisplayEnvironment anEnvironment, int argc, const char* const* argv)
{
    // The bound guarantees a value after the option, so an option standing last is ignored. Taking
    // the value also steps over it, so it is not read as an option itself; when an option is
    // repeated, the last one wins.
    for (int index = 1; index + 1 < argc; ++index) {
        const std::string option = argv[index];
        if (option == "-platform" || option == "--platform")
            anEnvironment.QpaPlatform = argv[++index];
        else if (option == "-display" || option == "--display")
            anEnvironment.Display = argv[++index];
    }
    return anEnvironment;
}

bool THeldXConnection::Open(const std::string& aDisplayName)
{
    constexpr int Attempts = 6;
    constexpr std::chrono::milliseconds Pause(200);
    // Drops a connection from an earlier Open, so the object holds at most one.
    Close();
    // Six attempts have five pauses of 200 ms between them, so the waiting adds up to one second,
    // plus the time the attempts take. No pause follows the last one.
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        // xcb_connect never returns null: a failed connection is an object in an error state,
        // which must be disconnected all the same.
        FConnection = xcb_connect(aDisplayName.c_str(), nullptr);
        if (xcb_connection_has_error(FConnection) == 0)
            return true;
        Close();
        if (attempt < Attempts)
            std::this_thread::sleep_for(Pause);
    }
    return false;
}

void THeldXConnection::Close()
{
    // The member is set to null as the pointer is handed over, so a second Close, or the
    // destructor after Close, does nothing.
    if (FConnection != nullptr)
        xcb_disconnect(std::exchange(FConnection, nullptr));
}

// The temporary lives until the result is known, and its destructor then closes the connection.
bool CanConnectToXDisplay(const std::string& aDisplayName) { return THeldXConnection().Open(aDisplayName); }

std::string MissingDisplayReason(const TDisplayEnvironment& anEnvironment, const TXDisplayProbe& aCanConnectToX)
{
    const std::vector<std::string> platforms = PlatformNames(anEnvironment.QpaPlatform);
    if (platforms.empty()) {
        // Qt's own choice: X when DISPLAY is set, otherwise Wayland when WAYLAND_DISPLAY is.
        if (!anEnvironment.Display.empty())
            return XReason(anEnvironment, aCanConnectToX);
        if (!anEnvironment.WaylandDisplay.empty())
            return {};
        return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    // One usable platform is enough: "xcb;offscreen" without DISPLAY gives an empty reason. When
    // all fail, the first reason is kept, so "xcb;wayland" with neither variable set reports that
    // DISPLAY is not set.
    std::string firstReason;
    for (const std::string& platform : platforms) {
        std::string reason = ReasonFor(platform, anEnvironment, aCanConnectToX);
        if (reason.empty())
            return {};
        if (firstReason.empty())
            firstReason = std::move(reason);
    }
    return firstReason;
}

std::string NoDisplayMessage(const std::string& aProgramName, const std::string& aReason)
{
    return aProgramName + ": no display to show the runner window (" + aReason +
           "); run TestQuillmarkConsole instead, or start this program under xvfb-run";
}
