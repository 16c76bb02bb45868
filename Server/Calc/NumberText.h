#pragma once
// Numbers as formulas turn them into text, and the decimal rounding a spreadsheet does: it keeps
// 15 significant digits, so 0.1+0.2 equals 0.3 and ROUND(2.675,2) is 2.68 although the binary
// values lie a little below.

#include <string>

namespace wbs::calc {

// A number as =A1&"" shows it: up to 15 significant digits, scientific from 1E+15 and below 1E-5
// ("1E+15", "1.5E-06"), "-0" shown as "0".
std::string NumberText(double aNumber);

// The number rounded to 15 significant digits.
double Significant15(double aNumber);

enum class Rounding { HalfAwayFromZero, TowardZero, AwayFromZero };

// The number rounded to aDigits decimals (negative: tens, hundreds...), in decimal, after the
// number is first taken at 15 significant digits.
double RoundDecimal(double aNumber, int aDigits, Rounding aRounding);

} // namespace wbs::calc
