#pragma once
// Start-up and shutdown of the test program, shared by TestQuillmark and TestQuillmarkConsole,
// as explicit calls in the order the program relies on.

#include <functional>
#include <string>

// COM for the main thread (single-threaded apartment) and the probe of the server modules' live
// objects (every run reports what a test leaves alive), then the diagnostics log (active when
// QUILLMARK_DIAGNOSTICS=1, true, yes or on), then the registration of TTestCaseExcel. Returns
// false, after saying so on standard error, when QUILLMARK_DIAGNOSTICS holds a value it does not
// understand; the log then stays inactive.
bool StartProgram();

// The log saved to "Diagnostics.txt" in the current directory first, then the probe removed and
// COM uninitialised,
// then the test registry released. Returns aRunnerStatus, or kExitUnhandledError when the log
// could not be saved: that error is reported on standard error and everything else is still finalised.
int FinishProgram(int aRunnerStatus);

// The whole program around aRunner: StartProgram, aRunner (its result is the exit status),
// FinishProgram. An exception escaping aRunner is the process's unhandled error: reported on
// standard error, shutdown still done, exit status 217. A QUILLMARK_DIAGNOSTICS value that is
// not understood is a usage error: aRunner is not called, shutdown is done, exit status 2.
int RunProgram(const std::function<int()>& aRunner);

// What --version prints: title, description, file and product versions, one a line, and the
// prefix in use.
std::string VersionText();

// The prefix in use and where the setting comes from:
//   Prefix: /home/me/.quillmark (default)
//   Prefix: /srv/qm (QUILLMARK_PREFIX)
std::string PrefixText();

// The exit status of a process that ended on an unhandled error.
inline constexpr int kExitUnhandledError = 217;
// The exit status of a usage error (as the console runner's).
inline constexpr int kExitUsageError = 2;
