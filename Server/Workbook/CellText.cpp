/*
 * Turns cell values into display text, with most of the work in fitting numbers into the General
 * width. GeneralNumberText picks fixed or scientific form by magnitude, then drops decimals until
 * the text fits. A fixed form that cannot fit falls back to the scientific one.
 */
#include "Server/Workbook/CellText.h"

#include "Server/Workbook/CellErrors.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace wbs {
namespace {

// Sign, point and exponent count towards this width as well as the digits.
constexpr std::size_t kGeneralWidth = 11;

enum class Notation { Fixed, Scientific };

std::string Printed(Notation aNotation, int aDecimals, double aNumber)
{
    char buffer[400]; // a fixed 1e308 has 309 digits
    // snprintf returns the length it wanted, so the buffer must hold the full result. Callers ask
    // for at most 10 decimals: sign, 309 digits, point and 10 decimals make 321.
    const int length = aNotation == Notation::Fixed ? std::snprintf(buffer, sizeof buffer, "%.*f", aDecimals, aNumber)
                                                    : std::snprintf(buffer, sizeof buffer, "%.*E", aDecimals, aNumber);
    return std::string(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
}

void StripTrailingZeros(std::string& aDigits)
{
    // Without a point the zeros are significant, as in "100". With one, the loop stops there at
    // the latest: "1.500" becomes "1.5" and "2.000" becomes "2".
    if (aDigits.find('.') == std::string::npos)
        return;
    while (aDigits.back() == '0')
        aDigits.pop_back();
    if (aDigits.back() == '.')
        aDigits.pop_back();
}

std::string ScientificText(double aNumber)
{
    // 123456789012 fits at five decimals as "1.23457E+11". Its negative would take 12 characters,
    // so it drops to four: "-1.2346E+11".
    for (int decimals = 5; decimals >= 0; --decimals) {
        std::string text = Printed(Notation::Scientific, decimals, aNumber);
        const auto exponent = text.find('E');
        std::string mantissa = text.substr(0, exponent);
        StripTrailingZeros(mantissa);
        // C prints at least two exponent digits already ("E+11", "E-05"), as the General format does.
        text = mantissa + text.substr(exponent);
        if (text.size() <= kGeneralWidth)
            return text;
    }
    return Printed(Notation::Scientific, 0, aNumber);
}

} // namespace

std::string_view ErrorText(CellError anError)
{
    const std::string_view text = CellErrorText(anError);
    // A code without a literal is shown as #VALUE! rather than as nothing.
    return text.empty() ? CellErrorText(CellError::Value) : text;
}

std::string GeneralNumberText(double aNumber)
{
    // Catches negative zero too, and keeps zero out of the small-magnitude branch below.
    if (aNumber == 0)
        return "0";
    const double magnitude = std::fabs(aNumber);
    // 1e11 is the first integer with 12 digits, one too many for the width.
    if (magnitude >= 1e11 || magnitude < 1e-5)
        return ScientificText(aNumber);
    // The shortest exact form, when it fits, is what the rounding below would give: a number's
    // distance to it is far below half the last decimal place that fits.
    char shortest[32];
    const auto [end, error] = std::to_chars(shortest, shortest + sizeof shortest, aNumber);
    const std::string_view quick(shortest, static_cast<std::size_t>(end - shortest));
    // to_chars may itself choose an exponent: 0.00001 comes out as "1e-05", is turned down here
    // and gets "0.00001" from the loop below.
    if (error == std::errc{} && quick.size() <= kGeneralWidth && quick.find('e') == std::string_view::npos)
        return std::string(quick);
    // One third is 12 characters at ten decimals, so nine are kept: "0.333333333".
    for (int decimals = 10; decimals >= 0; --decimals) {
        std::string text = Printed(Notation::Fixed, decimals, aNumber);
        StripTrailingZeros(text);
        if (text.size() <= kGeneralWidth)
            return text;
    }
    // Reached when even the integer part is too wide: -12345678901 has 12 characters and becomes
    // "-1.2346E+10".
    return ScientificText(aNumber);
}

std::string DisplayText(const CellValue& aValue)
{
    if (const double* number = std::get_if<double>(&aValue))
        return GeneralNumberText(*number);
    if (const std::string* text = std::get_if<std::string>(&aValue))
        return *text;
    if (const bool* flag = std::get_if<bool>(&aValue))
        return *flag ? "TRUE" : "FALSE";
    if (const CellError* error = std::get_if<CellError>(&aValue))
        return std::string(ErrorText(*error));
    // Only an empty cell is left at this point, and it displays as an empty text.
    return {};
}

} // namespace wbs
