/*
 * Converts doubles to decimal text and rounds them on their decimal digits instead of their binary
 * value. RoundDecimal splits a number into a Decimal, cuts and carries in the digit string, and
 * has strtod read the result back. Significant15 makes the same trip through text without changing
 * digits. Zero and non-finite numbers leave each public function early, because the digit code
 * needs a finite, non-zero number.
 */
#include "Server/Calc/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace wbs::calc {
namespace {

// The 15 significant digits of a finite non-zero number and its decimal exponent: the number is
// 0.d1d2...d15 * 10^exponent.
struct Decimal {
    std::string digits; // 15 digits
    int exponent = 0;
    bool negative = false;
};

Decimal DecimalOf(double aNumber)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", aNumber);
    Decimal decimal;
    const char* at = buffer;
    if (*at == '-') {
        decimal.negative = true;
        ++at;
    }
    for (; *at && *at != 'e'; ++at)
        if (*at != '.')
            decimal.digits += *at;
    // The printed form has one digit before the point and Decimal has none, so the exponent grows
    // by one: 2.675 prints as 2.67500000000000e+00 and becomes 0.267500000000000 * 10^1.
    decimal.exponent = std::atoi(at + 1) + 1;
    return decimal;
}

double FromDecimal(const Decimal& aDecimal)
{
    const std::string text =
        (aDecimal.negative ? "-0." : "0.") + aDecimal.digits + "e" + std::to_string(aDecimal.exponent);
    return std::strtod(text.c_str(), nullptr);
}

} // namespace

std::string NumberText(double aNumber)
{
    if (aNumber == 0 || !std::isfinite(aNumber))
        return "0";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15G", aNumber);
    return buffer;
}

double Significant15(double aNumber)
{
    if (aNumber == 0 || !std::isfinite(aNumber))
        return aNumber;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", aNumber);
    return std::strtod(buffer, nullptr);
}

double RoundDecimal(double aNumber, int aDigits, Rounding aRounding)
{
    if (aNumber == 0 || !std::isfinite(aNumber))
        return aNumber;
    Decimal decimal = DecimalOf(aNumber);
    // Digits kept: those before the point plus aDigits after it.
    const int kept = decimal.exponent + aDigits;
    if (kept >= static_cast<int>(decimal.digits.size()))
        return FromDecimal(decimal);
    // The rounding place lies beyond the first digit, so half rounding cannot reach it: 4 at -2
    // digits has kept = 1 - 2 = -1 and gives 0, or 100 when rounding away from zero.
    if (kept < 0)
        return aRounding == Rounding::AwayFromZero ? (decimal.negative ? -1 : 1) * std::pow(10.0, -aDigits) : 0.0;
    bool up = false;
    const std::string dropped = decimal.digits.substr(static_cast<std::size_t>(kept));
    switch (aRounding) {
    case Rounding::HalfAwayFromZero: up = dropped[0] >= '5'; break;
    case Rounding::TowardZero: up = false; break;
    case Rounding::AwayFromZero: up = dropped.find_first_not_of('0') != std::string::npos; break;
    }
    std::string digits = decimal.digits.substr(0, static_cast<std::size_t>(kept));
    if (up) {
        int at = kept - 1;
        for (; at >= 0 && digits[static_cast<std::size_t>(at)] == '9'; --at)
            digits[static_cast<std::size_t>(at)] = '0';
        if (at >= 0) {
            ++digits[static_cast<std::size_t>(at)];
        } else {
            // The carry ran past the first digit: 9.96 at 1 digit keeps "99", which becomes "100"
            // with exponent 2, that is 10. It also serves kept = 0, where 7 at -1 digits becomes
            // "1" with exponent 2, again 10.
            digits.insert(digits.begin(), '1');
            ++decimal.exponent;
        }
    }
    if (digits.empty())
        return 0.0;
    decimal.digits = digits;
    return FromDecimal(decimal);
}

} // namespace wbs::calc
