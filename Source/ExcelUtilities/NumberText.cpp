/*
 * Converts between numbers and text without using the C++ locale for parsing: the separators come
 * in as parameters. Both parsers trim blanks, drop a plus sign and hand the rest to from_chars,
 * and they answer nullopt unless the whole text was used. FormatGeneralNumber goes the other way,
 * printing with "%.15G" and then reshaping the separator and the exponent.
 */
#include "Source/ExcelUtilities/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::size_t MaxNumberTextLength = 255;

std::string_view TrimBlanks(std::string_view aText)
{
    const auto isBlank = [](char aChar) { return aChar == ' ' || aChar == '\t'; };
    while (!aText.empty() && isBlank(aText.front()))
        aText.remove_prefix(1);
    while (!aText.empty() && isBlank(aText.back()))
        aText.remove_suffix(1);
    return aText;
}

// Drops a leading '+' (from_chars takes only '-'); a sign followed by another sign does not read.
std::optional<std::string_view> WithoutPlusSign(std::string_view aText)
{
    if (!aText.empty() && aText.front() == '+') {
        aText.remove_prefix(1);
        // Without this check "+-5" would lose its plus and read as -5.
        if (!aText.empty() && (aText.front() == '+' || aText.front() == '-'))
            return std::nullopt;
    }
    return aText;
}

} // namespace

std::optional<std::int64_t> ParseIntegerText(std::string_view aText)
{
    const std::optional<std::string_view> text = WithoutPlusSign(TrimBlanks(aText));
    if (!text || text->empty())
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // Both tests are needed: an overflow such as 9223372036854775808 sets the error, while "12x"
    // parses 12 without one and is caught because end stops before the x.
    if (error != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return value;
}

std::optional<double> ParseDecimalText(std::string_view aText, char aDecimalSeparator, char aThousandSeparator)
{
    // The length is checked before trimming, so surrounding blanks count towards the limit.
    if (aText.size() > MaxNumberTextLength)
        return std::nullopt;
    std::string normalised;
    for (char c : TrimBlanks(aText)) {
        // Thousands separators are dropped wherever they stand, without checking groups of three:
        // with ',' as decimal and '.' as thousands separator, "1.234,5" becomes "1234.5". A zero
        // character means there is no such separator, and if both are the same character it counts
        // as the decimal one.
        if (aThousandSeparator != '\0' && c == aThousandSeparator && c != aDecimalSeparator)
            continue;
        if (c == aDecimalSeparator)
            c = '.';
        else if (c == '.')
            return std::nullopt; // a point that is not the regional separator
        normalised.push_back(c);
    }
    // The view points into normalised, which must therefore stay alive and unchanged until parsing
    // ends.
    const std::optional<std::string_view> text = WithoutPlusSign(normalised);
    if (!text || text->empty())
        return std::nullopt;
    // Only digits, one point, an exponent and signs: from_chars would also take "inf" and "nan".
    for (const char c : *text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string FormatGeneralNumber(double aValue, char aDecimalSeparator)
{
    if (std::isnan(aValue))
        return "NAN";
    if (std::isinf(aValue))
        return aValue < 0 ? "-INF" : "INF";
    if (aValue == 0)
        aValue = 0; // minus zero shows as "0", as the system shows it: no sign on nothing
    char buffer[40];
    const int length = std::snprintf(buffer, sizeof buffer, "%.15G", aValue);
    std::string printed(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
    // "1E+20" -> "1E20", "1E-05" -> "1E-5".
    std::string text;
    const std::size_t exponent = printed.find('E');
    // With no exponent the position is npos, and substr then takes the whole text.
    const std::string mantissa = printed.substr(0, exponent);
    for (char c : mantissa)
        text.push_back(c == '.' ? aDecimalSeparator : c);
    if (exponent != std::string::npos) {
        // atoi reads the sign and ignores leading zeros, so "+20" becomes 20 and "-05" becomes -5.
        const int power = std::atoi(printed.c_str() + exponent + 1);
        text += 'E';
        text += std::to_string(power);
    }
    return text;
}
