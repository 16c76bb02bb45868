#pragma once
// Whether the runner window can be shown at all. Qt aborts the process when its platform plugin
// finds no display; the runner asks first and explains instead.

#include <functional>
#include <string>

struct xcb_connection_t;

// The environment variables that decide where Qt shows windows.
struct TDisplayEnvironment {
    std::string QpaPlatform;    // QT_QPA_PLATFORM, empty when unset
    std::string Display;        // DISPLAY
    std::string WaylandDisplay; // WAYLAND_DISPLAY
};

TDisplayEnvironment ReadDisplayEnvironment();

// anEnvironment with Qt's own command-line options applied, as Qt will apply them:
// "-platform NAME" replaces QT_QPA_PLATFORM, "-display NAME" replaces DISPLAY (both also with
// two dashes). argv[0] is the program name.
TDisplayEnvironment WithCommandLineOptions(TDisplayEnvironment anEnvironment, int argc, const char* const* argv);

// A connection to an X display, kept open while Qt opens its own: an X server whose last client
// disconnects resets itself (Xvfb does by default), and a connection attempted during the reset
// is refused, which Qt answers by aborting.
class THeldXConnection final {
public:
    THeldXConnection() = default;
    ~THeldXConnection() { Close(); }
    THeldXConnection(const THeldXConnection&) = delete;
    THeldXConnection& operator=(const THeldXConnection&) = delete;

    // True when an X server answers at aDisplayName (an X display name such as ":99"); the
    // connection then stays open until Close or destruction. A refused connection is tried
    // again for about a second, since a server that is resetting refuses connections meanwhile.
    bool Open(const std::string& aDisplayName);
    void Close();

private:
    xcb_connection_t* FConnection = nullptr;
};

// True when an X server answers at aDisplayName (the connection is closed again).
bool CanConnectToXDisplay(const std::string& aDisplayName);

using TXDisplayProbe = std::function<bool(const std::string& aDisplayName)>;

// Empty when a window can be shown; otherwise why not, as a short phrase ("DISPLAY is not set").
// QT_QPA_PLATFORM may name several platforms separated by ';' (Qt tries them in turn) and give
// options after ':'; a platform that needs no display server (offscreen, minimal, vnc, ...)
// always counts as available.
std::string MissingDisplayReason(const TDisplayEnvironment& anEnvironment, const TXDisplayProbe& aCanConnectToX);

// The one line written to standard error when no window can be shown.
std::string NoDisplayMessage(const std::string& aProgramName, const std::string& aReason);
