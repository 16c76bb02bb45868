// Whether the runner window can be shown, decided from the environment before Qt starts.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Runners/Gui/DisplayCheck.h"

namespace {

// Pins down the decision whether a window can be shown as a mapping from plain values to a reason
// text, where an empty reason means yes. The environment comes in as a record and the X connection
// as a callback, so the first two tests give the same result with or without a display.
// Command-line options yield a changed copy of that record. The real connection attempt and the
// message for the user are checked on their own.
TEST(DisplayCheckTest, DecidesFromThePlatformAndTheDisplayVariables)
{
    // In a list of platforms one usable entry is enough: "wayland;xcb" with only DISPLAY set
    // passes through xcb. With neither variable set, the reason given is that of the first entry.
    const struct {
        TDisplayEnvironment Environment;
        bool XAnswers;
        std::string Reason; // empty: a window can be shown
    } cases[] = {
        {{"", "", ""}, true, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {{"", ":99", ""}, true, ""},
        {{"", ":99", ""}, false, "cannot connect to the X display \":99\""},
        {{"", "", "wayland-0"}, false, ""},
        {{"offscreen", "", ""}, false, ""},
        {{"minimal", "", ""}, false, ""},
        {{"vnc:size=800x600", "", ""}, false, ""},
        {{"xcb", "", "wayland-0"}, true, "DISPLAY is not set"},
        {{"xcb:nograb", ":1", ""}, false, "cannot connect to the X display \":1\""},
        {{"wayland", ":1", ""}, true, "WAYLAND_DISPLAY is not set"},
        {{"wayland-egl", "", "wayland-1"}, false, ""},
        {{"wayland;xcb", ":1", ""}, true, ""},
        {{"wayland;xcb", "", ""}, true, "WAYLAND_DISPLAY is not set"},
        {{"xcb;offscreen", "", ""}, false, ""},
    };
    for (const auto& row : cases) {
        std::string probed;
        const TXDisplayProbe probe = [&row, &probed](const std::string& aDisplay) {
            probed = aDisplay;
            return row.XAnswers;
        };
        const TDisplayEnvironment& env = row.Environment;
        EXPECT_EQ(MissingDisplayReason(env, probe), row.Reason)
            << "QT_QPA_PLATFORM=" << env.QpaPlatform << " DISPLAY=" << env.Display
            << " WAYLAND_DISPLAY=" << env.WaylandDisplay;
        // Rows settled without asking X leave probed empty; where X was asked, it must have been
        // about the row's own display.
        if (!probed.empty()) {
            EXPECT_EQ(probed, env.Display);
        }
    }
}

TEST(DisplayCheckTest, QtCommandLineOptionsOverrideTheEnvironment)
{
    const TDisplayEnvironment environment{"xcb", ":1", ""};
    const struct {
        std::vector<const char*> Arguments;
        std::string Platform;
        std::string Display;
    } cases[] = {
        {{"TestQuillmark"}, "xcb", ":1"},
        {{"TestQuillmark", "--now", "-platform", "offscreen"}, "offscreen", ":1"},
        {{"TestQuillmark", "--platform", "minimal", "-display", ":7"}, "minimal", ":7"},
        {{"TestQuillmark", "--display", ":8"}, "xcb", ":8"},
        {{"TestQuillmark", "-platform"}, "xcb", ":1"}, // no value: Qt ignores it too
    };
    for (const auto& row : cases) {
        // The count goes along because the vector, unlike argv, has no closing null pointer.
        const TDisplayEnvironment applied =
            WithCommandLineOptions(environment, static_cast<int>(row.Arguments.size()), row.Arguments.data());
        EXPECT_EQ(applied.QpaPlatform, row.Platform) << row.Arguments.size();
        EXPECT_EQ(applied.Display, row.Display) << row.Arguments.size();
    }
}

TEST(DisplayCheckTest, UnreachableXDisplayIsDetected)
{
    // A display number no X server listens on: its socket does not exist.
    int number = 500;
    // Starts high and steps past each number whose socket file exists, so a server running on this
    // machine cannot make the check below fail.
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
        ++number;
    EXPECT_FALSE(CanConnectToXDisplay(":" + std::to_string(number)));
    EXPECT_FALSE(CanConnectToXDisplay("not a display name"));
}

TEST(DisplayCheckTest, MessageIsOneLineNamingTheWayOut)
{
    const std::string message = NoDisplayMessage("TestQuillmark", "DISPLAY is not set");
    EXPECT_EQ(message.find('\n'), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(message.rfind("TestQuillmark: ", 0), 0U);
    for (const char* part : {"DISPLAY is not set", "TestQuillmarkConsole", "xvfb-run"})
        EXPECT_NE(message.find(part), std::string::npos) << part;
}

} // namespace
