#pragma once
// A run's durations as text, the same in every report and runner.

#include <string>

// Seconds with three decimals and a '.', independent of every C and C++ locale: "1.500".
// Negative and non-finite durations are 0; the longest is a billion seconds.
std::string SecondsText(double aSeconds);

// The same with its unit, as people read it: "1.500 s".
std::string DurationText(double aSeconds);
