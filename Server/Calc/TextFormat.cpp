/*
 * Turns a number into text under a spreadsheet format string. FormatNumber picks the section that
 * fits the number's sign and sends it one of three ways: general text, FormatDate when the section
 * holds date letters, or FormatWithPattern for digits. The last one parses the section into a
 * NumberPattern, writes the digits of the magnitude, then sets sign, prefix and suffix around
 * them. Sections are views into the caller's format string and are not copied.
 */
#include "Server/Calc/TextFormat.h"

#include "Server/Calc/DateSystem.h"
#include "Server/Calc/NumberText.h"
#include "Server/Calc/UnicodeText.h"
#include "Server/Workbook/CellText.h"

#include <cmath>
#include <string>
#include <vector>

namespace wbs::calc {
namespace {

// Indexed by month - 1. The short names are the first three letters, which works because each name
// is plain ASCII.
constexpr std::string_view kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Splits at semicolons outside quotes and not after a backslash, so 0;"a;b" has two sections. The
// last piece is added even when empty, so the caller can rely on at least one section.
std::vector<std::string_view> Sections(std::string_view aFormat)
{
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t at = 0; at < aFormat.size(); ++at) {
        if (aFormat[at] == '"')
            quoted = !quoted;
        else if (!quoted && aFormat[at] == '\\')
            ++at;
        else if (!quoted && aFormat[at] == ';') {
            sections.push_back(aFormat.substr(start, at - start));
            start = at + 1;
        }
    }
    sections.push_back(aFormat.substr(start));
    return sections;
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 text pass through as they
// are.
char Lower(char aCharacter)
{
    return aCharacter >= 'A' && aCharacter <= 'Z' ? static_cast<char>(aCharacter + 32) : aCharacter;
}

// One of the five letters outside quotes and escapes is enough to make a date. 0" days" stays a
// number format, because its letters are quoted.
bool IsDateFormat(std::string_view aSection)
{
    bool quoted = false;
    for (std::size_t at = 0; at < aSection.size(); ++at) {
        const char c = Lower(aSection[at]);
        if (aSection[at] == '"')
            quoted = !quoted;
        else if (!quoted && aSection[at] == '\\')
            ++at;
        else if (!quoted && (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's'))
            return true;
    }
    return false;
}

// Ignores case, so "Yy" is one run of two. At a position inside the text the result is at least 1,
// which keeps the loop in FormatDate moving.
std::size_t RunOf(std::string_view aText, std::size_t anAt)
{
    std::size_t end = anAt;
    while (end < aText.size() && Lower(aText[end]) == Lower(aText[anAt]))
        ++end;
    return end - anAt;
}

std::string TwoDigits(long long aValue) { return (aValue < 10 ? "0" : "") + std::to_string(aValue); }

CellValue FormatDate(double aSerial, std::string_view aSection)
{
    if (aSerial < 0 || aSerial > kLastSerial + 1)
        return CellError::Value;
    // Seconds rounded to the nearest, carried into the day.
    const double totalSeconds = std::round(aSerial * 86400.0);
    // The day is taken from the rounded seconds. A serial of 1.999999 rounds to 172800 seconds and
    // shows as day 2 at 0:00:00, not as day 1 with 60 seconds.
    const double days = std::floor(totalSeconds / 86400.0);
    const auto seconds = static_cast<long long>(totalSeconds - days * 86400.0);
    const CivilDate date = DateFromSerial(days);
    const int weekday = WeekdayOfSerial(days);
    // The section is searched for the AM/PM mark beforehand, because the hours usually stand
    // before it and must already be in twelve-hour form.
    bool twelveHour = false;
    for (std::size_t at = 0; at + 1 < aSection.size(); ++at)
        if ((Lower(aSection[at]) == 'a' && Lower(aSection[at + 1]) == 'm') ||
            (aSection[at] == 'A' && aSection[at + 1] == '/'))
            twelveHour = true;
    long long hours = seconds / 3600;
    // Must be read before the hours are reduced to the twelve-hour form.
    const bool afternoon = hours >= 12;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    if (twelveHour)
        hours = hours % 12 == 0 ? 12 : hours % 12;
    std::string out;
    bool lastWasHour = false;
    for (std::size_t at = 0; at < aSection.size();) {
        const char c = Lower(aSection[at]);
        const std::size_t run = RunOf(aSection, at);
        if (aSection[at] == '"') {
            // A quote that is never closed takes the rest of the section as literal text.
            const std::size_t end = aSection.find('"', at + 1);
            out += aSection.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
            at = end == std::string_view::npos ? aSection.size() : end + 1;
            continue;
        }
        if (aSection[at] == '\\' && at + 1 < aSection.size()) {
            out += aSection[at + 1];
            at += 2;
            continue;
        }
        if (aSection.substr(at).size() >= 5 && Lower(aSection[at]) == 'a' && Lower(aSection[at + 1]) == 'm' &&
            aSection[at + 2] == '/') {
            out += afternoon ? "PM" : "AM";
            at += 5;
            continue;
        }
        // "m" right after an hour (or before seconds) counts minutes.
        const bool minutes = c == 'm' && (lastWasHour || aSection.substr(at + run).find_first_of("sS") == 0 ||
                                          (aSection.substr(at + run).size() > 1 && aSection[at + run] == ':' &&
                                           Lower(aSection[at + run + 1]) == 's'));
        switch (c) {
        case 'y': out += run <= 2 ? TwoDigits(date.year % 100) : std::to_string(date.year); break;
        case 'm':
            // Both forms use the minute within the hour: 3725 seconds are 62 minutes, shown as 2
            // after hour 1.
            if (minutes)
                out += run >= 2 ? TwoDigits(seconds / 60 % 60) : std::to_string(seconds / 60 % 60);
            else if (run >= 4)
                out += kMonths[date.month - 1];
            else if (run == 3)
                out += kMonths[date.month - 1].substr(0, 3);
            else
                out += run == 2 ? TwoDigits(date.month) : std::to_string(date.month);
            break;
        case 'd':
            if (run >= 4)
                out += kDays[weekday - 1];
            else if (run == 3)
                out += kDays[weekday - 1].substr(0, 3);
            else
                out += run == 2 ? TwoDigits(date.day) : std::to_string(date.day);
            break;
        case 'h': out += run >= 2 ? TwoDigits(hours) : std::to_string(hours); break;
        case 's': out += run >= 2 ? TwoDigits(seconds % 60) : std::to_string(seconds % 60); break;
        default: out.append(aSection.substr(at, run)); break;
        }
        // A colon or a space leaves the flag alone, so the "mm" of "h:mm" still follows an hour.
        // Other characters clear it, so a later "m" is a month again unless seconds follow.
        if (c != ':' && c != ' ')
            lastWasHour = c == 'h';
        at += run;
    }
    return out;
}

// What ReadPattern finds in one section. The digit writers use the counts and flags, and
// FormatWithPattern adds the prefix and suffix.
struct NumberPattern {
    std::string prefix;
    std::string suffix;
    int integerZeros = 0;  // digits always shown before the point
    int decimalZeros = 0;  // decimals always shown
    // Counts "?" as well as "#" after the point.
    int decimalHashes = 0; // decimals shown when not zero
    bool thousands = false;
    // Multiplies the number by 100; the % character itself is kept in the prefix or suffix.
    bool percent = false;
    bool scientific = false;
    int exponentDigits = 0;
    bool exponentPlus = false;
};

// Reads $#,##0.00 "kg" as prefix "$", thousands, one integer zero, two decimal zeros and suffix "
// kg". Returns false when there is no digit or point, or when digits resume after a suffix has
// begun.
bool ReadPattern(std::string_view aSection, NumberPattern& aPattern)
{
    bool inNumber = false;
    bool afterPoint = false;
    bool seenDigits = false;
    for (std::size_t at = 0; at < aSection.size(); ++at) {
        const char c = aSection[at];
        // Chosen anew for each character, so literal text moves from the prefix to the suffix once
        // the first digit or point is seen.
        std::string& literal = seenDigits ? aPattern.suffix : aPattern.prefix;
        if (c == '"') {
            const std::size_t end = aSection.find('"', at + 1);
            literal += aSection.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
            at = end == std::string_view::npos ? aSection.size() : end;
            inNumber = false;
        } else if (c == '\\' && at + 1 < aSection.size()) {
            literal += aSection[++at];
        } else if ((c == '0' || c == '#' || c == '?') && !aPattern.scientific) {
            seenDigits = inNumber = true;
            if (!aPattern.suffix.empty())
                return false; // digits after a literal that follows digits
            if (afterPoint)
                (c == '0' ? aPattern.decimalZeros : aPattern.decimalHashes) += 1;
            else if (c == '0')
                ++aPattern.integerZeros;
        } else if (c == '.' && (inNumber || !seenDigits)) {
            afterPoint = seenDigits = inNumber = true;
        } else if (c == ',' && inNumber) {
            // A comma counts as a separator only while digits are being read; elsewhere it is
            // literal text.
            aPattern.thousands = true;
        } else if (c == '%') {
            aPattern.percent = true;
            literal += '%';
        } else if ((c == 'E' || c == 'e') && inNumber && at + 1 < aSection.size() &&
                   (aSection[at + 1] == '+' || aSection[at + 1] == '-')) {
            aPattern.scientific = true;
            aPattern.exponentPlus = aSection[at + 1] == '+';
            at += 2;
            while (at < aSection.size() && aSection[at] == '0') {
                ++aPattern.exponentDigits;
                ++at;
            }
            // Steps back onto the last character used, because the loop moves forward by itself.
            --at;
            inNumber = false;
        } else if (c == '_' || c == '*') {
            ++at; // spacing and fill characters take no place in a text
        } else {
            literal += c;
            inNumber = false;
        }
    }
    return seenDigits;
}

// Expects digits alone, without sign or point. A comma goes in wherever the digits left are a
// multiple of three: 1234567 gets one with six left and one with three left.
std::string GroupThousands(const std::string& aDigits)
{
    std::string grouped;
    const std::size_t length = aDigits.size();
    for (std::size_t index = 0; index < length; ++index) {
        if (index > 0 && (length - index) % 3 == 0)
            grouped += ',';
        grouped += aDigits[index];
    }
    return grouped;
}

std::string FixedDigits(double aMagnitude, const NumberPattern& aPattern)
{
    const int decimals = aPattern.decimalZeros + aPattern.decimalHashes;
    const double rounded = RoundDecimal(aMagnitude, decimals, Rounding::HalfAwayFromZero);
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
    std::string text = buffer;
    std::string integer = text.substr(0, text.find('.'));
    std::string fraction = decimals > 0 ? text.substr(text.find('.') + 1) : "";
    // Drops trailing zeros that only "#" or "?" asked for: under 0.0## the number 2.5 is first
    // written 2.500, then cut to 2.5.
    while (static_cast<int>(fraction.size()) > aPattern.decimalZeros && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // Without a zero before the point, 0.5 under #.00 shows as .50.
    if (integer == "0" && aPattern.integerZeros == 0)
        integer.clear();
    // Padding comes before grouping, so 12 under 0,000 becomes 0012 and then 0,012.
    while (static_cast<int>(integer.size()) < aPattern.integerZeros)
        integer.insert(integer.begin(), '0');
    if (aPattern.thousands)
        integer = GroupThousands(integer);
    return decimals == 0 ? integer : integer + "." + fraction; // "#.##" shows 1 as "1."
}

std::string ScientificDigits(double aMagnitude, const NumberPattern& aPattern)
{
    // Zero has no logarithm, so its exponent is set to 0.
    int exponent = aMagnitude == 0 ? 0 : static_cast<int>(std::floor(std::log10(aMagnitude)));
    const int integerDigits = std::max(1, aPattern.integerZeros);
    // Extra integer zeros move digits to the front of the point: 12345 under 00.0E+0 has exponent
    // 3 and mantissa 12.345, shown as 12.3E+3.
    exponent -= integerDigits - 1;
    double mantissa = aMagnitude / std::pow(10.0, exponent);
    const int decimals = aPattern.decimalZeros + aPattern.decimalHashes;
    mantissa = RoundDecimal(mantissa, decimals, Rounding::HalfAwayFromZero);
    // Rounding can add a digit. 9.996 under 0.00E+00 becomes 10, so it is brought back to 1.00
    // with the exponent raised to 1.
    if (mantissa >= std::pow(10.0, integerDigits)) {
        mantissa /= 10;
        ++exponent;
    }
    NumberPattern fixed = aPattern;
    fixed.thousands = false;
    std::string text = FixedDigits(mantissa, fixed);
    std::string digits = std::to_string(std::abs(exponent));
    while (static_cast<int>(digits.size()) < aPattern.exponentDigits)
        digits.insert(digits.begin(), '0');
    return text + "E" + (exponent < 0 ? "-" : aPattern.exponentPlus ? "+" : "") + digits;
}

CellValue FormatWithPattern(double aNumber, std::string_view aSection, bool aSignShown)
{
    NumberPattern pattern;
    if (!ReadPattern(aSection, pattern))
        return std::string(aSection); // a format without digits shows its literal text only
    double magnitude = std::fabs(aNumber) * (pattern.percent ? 100 : 1);
    std::string digits = pattern.scientific ? ScientificDigits(magnitude, pattern) : FixedDigits(magnitude, pattern);
    // A negative number whose shown digits are all zero loses its sign: -0.001 under 0.00 shows as
    // 0.00. The sign stands before the prefix, so -5 under $0 is -$5.
    const bool negative = aNumber < 0 && aSignShown && digits.find_first_not_of("0.,") != std::string::npos;
    return (negative ? "-" : "") + pattern.prefix + digits + pattern.suffix;
}

} // namespace

CellValue FormatNumber(double aNumber, std::string_view aFormat, bool aDate1904)
{
    if (!std::isfinite(aNumber))
        return CellError::Num;
    const std::vector<std::string_view> sections = Sections(aFormat);
    std::string_view section = sections[0];
    bool signShown = true;
    // A section for negatives provides its own sign, so -5 under 0;(0) shows as (5).
    if (aNumber < 0 && sections.size() >= 2) {
        section = sections[1];
        signShown = false;
    } else if (aNumber == 0 && sections.size() >= 3) {
        section = sections[2];
    }
    // An empty section among several hides the number, while an entirely empty format is treated
    // as General.
    if (section.empty() && sections.size() > 1)
        return std::string();
    if (EqualIgnoringCase(section, "General") || section.empty())
        return GeneralNumberText(signShown ? aNumber : std::fabs(aNumber));
    // A negative number skips the date system change, so FormatDate still sees it below zero and
    // answers #VALUE!.
    if (IsDateFormat(section))
        return FormatDate(aNumber < 0 ? aNumber : To1900System(aNumber, aDate1904), section);
    return FormatWithPattern(aNumber, section, signShown);
}

} // namespace wbs::calc
