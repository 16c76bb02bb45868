#pragma once
// Start-up and shutdown of the test program, shared by TestQuillmark and TestQuillmarkConsole,
// as explicit calls in the order the program relies on.

#include <string>

// COM for the main thread (single-threaded apartment), then the diagnostics log (active when
// QUILLMARK_DIAGNOSTICS=1), then the registration of TTestCaseExcel.
void StartProgram();

// The log saved to "Diagnostics.txt" in the current directory first, then COM uninitialised,
// then the test registry released. Returns aRunnerStatus, or 217 when the log could not be
// saved: that error is reported on standard error and everything else is still finalised.
int FinishProgram(int aRunnerStatus);

// What --version prints: title, description, file and product versions, one a line.
std::string VersionText();

inline constexpr int kExitLogNotSaved = 217;
