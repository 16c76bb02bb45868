/*
 * Tries the readings of a field in a fixed order: formula, number, date or time, TRUE or FALSE,
 * error literal, and text when none fits. The readers for dates and times share a cursor, anAt,
 * that moves past what they accept; a reading counts when the cursor ends at the end of the
 * trimmed text, so "10:30 approx" stays text. A failed reader may leave the cursor moved, and the
 * caller has to reset it before another attempt. The format codes returned are views of string
 * literals, so they outlive the field.
 */
#include "Server/Csv/FieldConversion.h"

#include "Server/Workbook/CellInput.h"
#include "Server/Workbook/DateSerial.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>

namespace wbs::csv {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames{"jan", "feb", "mar", "apr", "may", "jun",
                                                       "jul", "aug", "sep", "oct", "nov", "dec"};

// Strips spaces alone; tabs and other white space stay and make the later readings fail.
std::string_view Trimmed(std::string_view aText)
{
    const auto first = aText.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return aText.substr(first, aText.find_last_not_of(' ') - first + 1);
}

bool IsDigit(char aCharacter) { return aCharacter >= '0' && aCharacter <= '9'; }

// Reads 1 to aMaxDigits digits at anAt.
std::optional<int> Digits(std::string_view aText, std::size_t& anAt, std::size_t aMaxDigits, std::size_t& aCount)
{
    const std::size_t start = anAt;
    int value = 0;
    // At most four digits are asked for in the calls here, so value cannot overflow an int.
    while (anAt < aText.size() && IsDigit(aText[anAt]) && anAt - start < aMaxDigits)
        value = value * 10 + (aText[anAt++] - '0');
    aCount = anAt - start;
    // A further digit means the run is too long: "123" read with a maximum of 2 is refused, not
    // split into 12 and 3.
    if (aCount == 0 || (anAt < aText.size() && IsDigit(aText[anAt])))
        return std::nullopt;
    return value;
}

std::optional<int> Digits(std::string_view aText, std::size_t& anAt, std::size_t aMaxDigits)
{
    std::size_t count = 0;
    return Digits(aText, anAt, aMaxDigits, count);
}

bool Expect(std::string_view aText, std::size_t& anAt, char aCharacter)
{
    if (anAt >= aText.size() || aText[anAt] != aCharacter)
        return false;
    ++anAt;
    return true;
}

// Two-digit years: 00 to 29 are this century's, 30 to 99 the last one's.
int FullYear(int aYear, std::size_t aDigits)
{
    // A year written with four digits is taken as it stands, so 0029 is the year 29 while 29 is
    // 2029.
    if (aDigits > 2)
        return aYear;
    return aYear < 30 ? 2000 + aYear : 1900 + aYear;
}

std::optional<int> MonthByName(std::string_view aText, std::size_t& anAt)
{
    if (anAt + 3 > aText.size())
        return std::nullopt;
    std::string lower;
    for (std::size_t index = 0; index < 3; ++index)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(aText[anAt + index]))));
    // Compares three letters and leaves the rest to the caller: in "5-January-2024" the cursor
    // stops at "uary", where the caller expects "-", and the date is refused.
    for (std::size_t month = 0; month < kMonthNames.size(); ++month)
        if (kMonthNames[month] == lower) {
            anAt += 3;
            return static_cast<int>(month) + 1;
        }
    return std::nullopt;
}

struct DatePart {
    CivilDate date;
    std::string_view format;
};

// A date at the start of aText, leaving anAt after it.
std::optional<DatePart> ReadDate(std::string_view aText, std::size_t& anAt)
{
    std::size_t count = 0;
    const std::size_t start = anAt;
    // The digit count, not the value, selects the form: four digits start a year-first date, one
    // or two a month or a day. Month and day ranges are not checked here; DateOrTime drops the
    // date when SerialOfDate gives no serial.
    const auto first = Digits(aText, anAt, 4, count);
    if (!first)
        return std::nullopt;
    if (count == 4 && (Expect(aText, anAt, '-') || Expect(aText, anAt, '/'))) {
        // The cursor stands just past the separator that matched, and the second one must be the
        // same, so "2024-1/5" is refused.
        const char separator = aText[anAt - 1];
        const auto month = Digits(aText, anAt, 2);
        if (!month || !Expect(aText, anAt, separator))
            return std::nullopt;
        const auto day = Digits(aText, anAt, 2);
        if (!day)
            return std::nullopt;
        return DatePart{{*first, *month, *day}, "m/d/yyyy"};
    }
    if (count <= 2 && Expect(aText, anAt, '/')) {
        const auto day = Digits(aText, anAt, 2);
        if (!day || !Expect(aText, anAt, '/'))
            return std::nullopt;
        std::size_t yearDigits = 0;
        const auto year = Digits(aText, anAt, 4, yearDigits);
        // Years have two or four digits. "3/4/25" gives year 2025, month 3, day 4.
        if (!year || yearDigits == 3 || yearDigits == 1)
            return std::nullopt;
        return DatePart{{FullYear(*year, yearDigits), *first, *day}, "m/d/yyyy"};
    }
    if (count <= 2 && Expect(aText, anAt, '-')) {
        const auto month = MonthByName(aText, anAt);
        if (!month || !Expect(aText, anAt, '-'))
            return std::nullopt;
        std::size_t yearDigits = 0;
        const auto year = Digits(aText, anAt, 4, yearDigits);
        if (!year || yearDigits == 3 || yearDigits == 1)
            return std::nullopt;
        // The day comes first in this form: "5-Jan-24" gives year 2024, month 1, day 5.
        return DatePart{{FullYear(*year, yearDigits), *month, *first}, "d-mmm-yy"};
    }
    anAt = start;
    return std::nullopt;
}

struct TimePart {
    double fraction = 0;
    bool seconds = false;
    bool twelveHour = false;
    bool elapsed = false; // past 24 hours
};

// h:mm or h:mm:ss (seconds may have decimals), then AM or PM with or without a space.
std::optional<TimePart> ReadTime(std::string_view aText, std::size_t& anAt)
{
    // Hours may go past 23, up to four digits, for elapsed times such as "100:30". Minutes and
    // seconds need exactly two digits, so "9:5" is no time.
    const auto hours = Digits(aText, anAt, 4);
    if (!hours || !Expect(aText, anAt, ':'))
        return std::nullopt;
    std::size_t count = 0;
    const auto minutes = Digits(aText, anAt, 2, count);
    if (!minutes || count != 2 || *minutes > 59)
        return std::nullopt;
    TimePart time;
    double seconds = 0;
    if (Expect(aText, anAt, ':')) {
        const auto whole = Digits(aText, anAt, 2, count);
        if (!whole || count != 2 || *whole > 59)
            return std::nullopt;
        seconds = *whole;
        time.seconds = true;
        if (Expect(aText, anAt, '.')) {
            // Each decimal weighs a tenth of the one before: ".25" adds 2 * 0.1 + 5 * 0.01.
            double scale = 0.1;
            while (anAt < aText.size() && IsDigit(aText[anAt])) {
                seconds += (aText[anAt++] - '0') * scale;
                scale /= 10;
            }
        }
    }
    double hour = *hours;
    // A separate cursor looks past the spaces, so anAt stays put when no AM or PM follows and the
    // caller sees the unread rest.
    std::size_t marker = anAt;
    while (marker < aText.size() && aText[marker] == ' ')
        ++marker;
    // Both letters are inside the text under either condition, and they must end the text or be
    // followed by a space.
    if (marker + 2 == aText.size() || (marker + 2 < aText.size() && aText[marker + 2] == ' ')) {
        const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(aText[marker])));
        const char second = static_cast<char>(std::toupper(static_cast<unsigned char>(aText[marker + 1])));
        if ((first == 'A' || first == 'P') && second == 'M') {
            if (*hours < 1 || *hours > 12)
                return std::nullopt;
            // The remainder turns 12 into 0: 12 AM is hour 0, 12 PM is hour 12 and 1 PM is hour
            // 13.
            hour = (*hours % 12) + (first == 'P' ? 12 : 0);
            time.twelveHour = true;
            anAt = marker + 2;
        }
    }
    time.elapsed = hour >= 24;
    time.fraction = SerialOfTime(hour, *minutes, seconds);
    return time;
}

std::string_view TimeFormat(const TimePart& aTime)
{
    // Tested first because "h:mm" wraps at a day and would show 25:30 as 1:30.
    if (aTime.elapsed)
        return "[h]:mm:ss";
    if (aTime.twelveHour)
        return aTime.seconds ? "h:mm:ss AM/PM" : "h:mm AM/PM";
    return aTime.seconds ? "h:mm:ss" : "h:mm";
}

std::optional<ConvertedField> DateOrTime(std::string_view aText)
{
    std::size_t at = 0;
    if (const auto date = ReadDate(aText, at)) {
        const std::optional<double> serial = SerialOfDate(date->date);
        // An impossible date is not tried as a time; the field goes on to the later readings.
        if (!serial)
            return std::nullopt;
        if (at == aText.size())
            return ConvertedField{*serial, {}, date->format};
        if (!Expect(aText, at, ' '))
            return std::nullopt;
        const auto time = ReadTime(aText, at);
        // After a date the time has to stay below 24 hours, since it is added as a part of that
        // one day.
        if (!time || time->elapsed || at != aText.size())
            return std::nullopt;
        return ConvertedField{*serial + time->fraction, {}, time->seconds ? "m/d/yyyy h:mm:ss" : "m/d/yyyy h:mm"};
    }
    // ReadDate may have moved the cursor before it failed, so the time is read from the start
    // again.
    at = 0;
    const auto time = ReadTime(aText, at);
    if (!time || at != aText.size())
        return std::nullopt;
    return ConvertedField{time->fraction, {}, TimeFormat(*time)};
}

// Digits past the leading zeros: a number written with more than 15 is cut to 15.
std::size_t SignificantDigits(std::string_view aText)
{
    std::size_t digits = 0;
    bool leading = true;
    for (const char character : aText) {
        // Exponent digits say nothing about precision: "1.5e10" counts 2, and "0.00120" counts 3
        // because zeros after the first other digit do count.
        if (character == 'e' || character == 'E')
            break;
        if (!IsDigit(character))
            continue;
        if (character != '0')
            leading = false;
        if (!leading)
            ++digits;
    }
    return digits;
}

// 15 significant digits, as the application keeps a number typed with more.
double Significant15(double aNumber)
{
    char buffer[32];
    // One digit before the point and 14 after it make 15, and the last is rounded, not truncated.
    // The longest result, with sign and a three-digit exponent, fits the buffer.
    const int length = std::snprintf(buffer, sizeof buffer, "%.14e", aNumber);
    // Starts as the unrounded number, which is what remains if from_chars stores nothing.
    double rounded = aNumber;
    std::from_chars(buffer, buffer + length, rounded);
    return rounded;
}

std::string_view PlainNumberFormat(std::string_view aText)
{
    const bool decimals = aText.find('.') != std::string_view::npos;
    // The first match wins, so the order matters: "1,234.5%" is shown as a percentage, and its
    // thousands separator is not kept. A decimal point gives two places however many were written.
    if (aText.find('%') != std::string_view::npos)
        return decimals ? "0.00%" : "0%";
    if (aText.find_first_of("eE") != std::string_view::npos)
        return "0.00E+00";
    if (aText.find(',') != std::string_view::npos)
        return decimals ? "#,##0.00" : "#,##0";
    return {};
}

std::optional<ConvertedField> Number(std::string_view aText)
{
    // A dollar sign after an optional minus sign makes a currency amount.
    const bool negative = aText.starts_with('-');
    const std::string_view afterSign = negative ? aText.substr(1) : aText;
    if (afterSign.starts_with('$')) {
        const std::string_view amount = afterSign.substr(1);
        // The minus sign belongs before the dollar sign. "$-5" is refused here, which also keeps
        // "-$-5" from being negated twice.
        if (amount.empty() || amount.front() == '-' || amount.front() == '+' ||
            amount.find('%') != std::string_view::npos)
            return std::nullopt;
        const auto number = ParseTypedNumber(amount);
        if (!number || amount.find_first_of("eE") != std::string_view::npos)
            return std::nullopt;
        const bool decimals = amount.find('.') != std::string_view::npos;
        const double amount15 = SignificantDigits(amount) > 15 ? Significant15(*number) : *number;
        // The sign was taken off before parsing and is put back here: "-$1,234.50" parses as
        // 1234.5 and becomes -1234.5. The format shows negatives in parentheses, and "_)" leaves
        // the width of one after positive amounts so the digits line up.
        return ConvertedField{negative ? -amount15 : amount15,
                              {},
                              decimals ? "\"$\"#,##0.00_);(\"$\"#,##0.00)" : "\"$\"#,##0_);(\"$\"#,##0)"};
    }
    const auto number = ParseTypedNumber(aText);
    if (!number)
        return std::nullopt;
    return ConvertedField{
        SignificantDigits(aText) > 15 ? Significant15(*number) : *number, {}, PlainNumberFormat(aText)};
}

// Only aText is converted, so anUpper has to be given in capitals.
bool SameIgnoringCase(std::string_view aText, std::string_view anUpper)
{
    if (aText.size() != anUpper.size())
        return false;
    for (std::size_t at = 0; at < aText.size(); ++at)
        if (std::toupper(static_cast<unsigned char>(aText[at])) != anUpper[at])
            return false;
    return true;
}

} // namespace

ConvertedField ConvertField(std::string_view aField)
{
    // Looks at the untrimmed field, so a space before "=" keeps it from being a formula.
    if (aField.starts_with('='))
        return ConvertedField{std::monostate{}, std::string(aField), {}};
    const std::string_view text = Trimmed(aField);
    // A field of spaces is text and keeps its spaces.
    if (text.empty())
        return ConvertedField{std::string(aField), {}, {}};
    if (auto number = Number(text))
        return *number;
    if (auto dateOrTime = DateOrTime(text))
        return *dateOrTime;
    if (SameIgnoringCase(text, "TRUE"))
        return ConvertedField{true, {}, {}};
    if (SameIgnoringCase(text, "FALSE"))
        return ConvertedField{false, {}, {}};
    if (const auto error = ParseErrorLiteral(text))
        return ConvertedField{*error, {}, {}};
    // The original field is stored, not the trimmed one, so spaces around a text survive.
    return ConvertedField{std::string(aField), {}, {}};
}

} // namespace wbs::csv
