#pragma once
// The runner's one command-line switch: a first argument "--now" or "-n" starts a full run as
// soon as the window is shown. Compared exactly (case-sensitive); later arguments are ignored.

#include <QStringList>

// anArguments as main() received them, the program's name first.
bool AsksForImmediateRun(const QStringList& anArguments);
