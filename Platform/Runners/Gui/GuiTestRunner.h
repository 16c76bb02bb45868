#pragma once
// The program's windowed runner: the program shell calls it after start-up and before shutdown.

#include <string>

#include "Platform/TestFramework/CallTrace.h"

// Creates the application object titled anApplicationTitle, shows the runner window over the
// test registry and runs the event loop; returns 0 once the window is closed, or 128 + the
// signal when SIGINT or SIGTERM closed it (a run stops after its current test). A first argument
// "--now" or "-n" runs every test as soon as the window shows. The window shows under each test
// the lines aCallTrace hands over while it runs (none for an empty source). Where no window can
// be shown, writes one line saying so to standard error and returns 1 without creating the
// application.
int RunGuiTestRunner(int argc, char** argv, const std::string& anApplicationTitle, const TCallTraceSource& aCallTrace);
