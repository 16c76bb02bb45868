/*
 * Turns strftime date formats into Windows date pictures and writes civil dates through such
 * pictures. The two public functions meet in the quoting rule: the converter quotes literal text
 * that holds letters, and the formatter takes the quotes off again, so that a letter in plain text
 * is not read as a day, month or year. Neither keeps any state between calls.
 */
#include "Source/ExcelUtilities/ShortDateFormat.h"

#include <cctype>
#include <cstdlib>

namespace {

// The weekday of a proleptic Gregorian date, 0 for Sunday.
unsigned Weekday(int aYear, unsigned aMonth, unsigned aDay)
{
    // Years are counted from March, so that a leap day falls at the end; January and February
    // therefore use the year before. For 2024-01-01 the year is 2023 and the sum 2023 + 505 - 20 +
    // 5 + 0 + 1 = 2514, which leaves 1, a Monday.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int year = aMonth < 3 ? aYear - 1 : aYear;
    // Integer division truncates toward zero, so negative years are shifted first to round down:
    // -1 gives (-1 - 3) / 4 = -1 instead of 0.
    const int floorDiv4 = year >= 0 ? year / 4 : (year - 3) / 4;
    const int floorDiv100 = year >= 0 ? year / 100 : (year - 99) / 100;
    const int floorDiv400 = year >= 0 ? year / 400 : (year - 399) / 400;
    const int day = year + floorDiv4 - floorDiv100 + floorDiv400 + offsets[aMonth - 1] + static_cast<int>(aDay);
    // Adding 7 before the second remainder keeps a negative sum within 0 to 6.
    return static_cast<unsigned>(((day % 7) + 7) % 7);
}

// Keeps the last two decimal digits: 7 gives "07" and 123 gives "23".
std::string TwoDigits(unsigned aValue)
{
    return std::string(1, static_cast<char>('0' + aValue / 10 % 10)) + static_cast<char>('0' + aValue % 10);
}

// An empty result means that there is no picture, and the caller then keeps the conversion as
// text. The views point to string literals, so they outlive the call.
std::string_view PictureOf(char aConversion, bool anUnpadded)
{
    switch (aConversion) {
    case 'd': return anUnpadded ? "d" : "dd";
    case 'e': return "d"; // space-padded: Windows has no such form
    case 'm': return anUnpadded ? "M" : "MM";
    case 'y': return "yy";
    case 'Y': return "yyyy";
    case 'b':
    case 'h': return "MMM";
    case 'B': return "MMMM";
    case 'a': return "ddd";
    case 'A': return "dddd";
    case 'D': return "MM/dd/yy";
    case 'F': return "yyyy-MM-dd";
    default: return {};
    }
}

// Text that must show as it is: in quotes when it holds a letter, a quote doubled.
std::string Literal(std::string_view aText)
{
    bool hasLetter = false;
    for (char c : aText)
        hasLetter = hasLetter || std::isalpha(static_cast<unsigned char>(c)) != 0;
    // Separators such as "." stay bare. " de " must be quoted, or its d would be read as the day;
    // "o'clock" becomes 'o''clock'.
    if (!hasLetter && aText.find('\'') == std::string_view::npos)
        return std::string(aText);
    std::string quoted = "'";
    for (char c : aText)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

// Literal text is collected and written in one piece before the next picture: "%d de %B" gives dd'
// de 'MMMM. Quoting each piece separately would put two quotes side by side, which FormatDate
// reads as one literal quote.
std::string WindowsDateFormatFromPosix(std::string_view aFormat)
{
    std::string picture;
    std::string text; // literal text not yet written
    const auto flushText = [&] {
        picture += Literal(text);
        text.clear();
    };
    for (std::size_t at = 0; at < aFormat.size(); ++at) {
        // A lone % at the very end starts no conversion and is kept as text.
        if (aFormat[at] != '%' || at + 1 == aFormat.size()) {
            text += aFormat[at];
            continue;
        }
        const std::size_t start = at++;
        bool unpadded = false;
        // glibc's flags, then the E and O modifiers (alternative era and digits): the plain form.
        while (at < aFormat.size() && (aFormat[at] == '-' || aFormat[at] == '_' || aFormat[at] == '0' ||
                                       aFormat[at] == '^' || aFormat[at] == '#')) {
            // Both flags ask for a number without a leading zero, so "%-d" and "%_d" become "d";
            // the other flags are skipped without effect.
            unpadded = unpadded || aFormat[at] == '-' || aFormat[at] == '_';
            ++at;
        }
        while (at < aFormat.size() && (aFormat[at] == 'E' || aFormat[at] == 'O'))
            ++at;
        // The format ended within the flags or modifiers, as in "%-", so everything from the % on
        // is literal.
        if (at == aFormat.size()) {
            text += aFormat.substr(start);
            break;
        }
        const char conversion = aFormat[at];
        if (conversion == '%' || conversion == 'n' || conversion == 't') {
            text += conversion == '%' ? '%' : conversion == 'n' ? '\n' : '\t';
            continue;
        }
        const std::string_view part = PictureOf(conversion, unpadded);
        if (part.empty()) {
            text += aFormat.substr(start, at - start + 1); // shown as written
            continue;
        }
        flushText();
        picture += part;
    }
    // Text after the last conversion has no picture behind it to trigger the write.
    flushText();
    return picture;
}

// aMonth must be 1 to 12, because aMonth - 1 indexes the name and weekday tables without a check.
std::string FormatDate(std::string_view aFormat, int aYear, unsigned aMonth, unsigned aDay, const TDateNames& aNames)
{
    std::string text;
    const unsigned year = static_cast<unsigned>(std::abs(aYear));
    std::size_t at = 0;
    while (at < aFormat.size()) {
        const char c = aFormat[at];
        if (c == '\'') {
            // Quoted text up to the next lone quote; '' inside is one quote.
            for (++at; at < aFormat.size(); ++at) {
                // Inside quotes a doubled quote yields one and reading goes on, so 'o''clock'
                // shows o'clock. An unclosed quote takes in the rest of the format.
                if (aFormat[at] == '\'') {
                    if (at + 1 < aFormat.size() && aFormat[at + 1] == '\'') {
                        text += '\'';
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                text += aFormat[at];
            }
            continue;
        }
        // The length of a run of equal letters selects the form: for 2007, y gives "7", yy gives
        // "07" and three or more give "2007".
        std::size_t count = 1;
        while (at + count < aFormat.size() && aFormat[at + count] == c)
            ++count;
        switch (c) {
        case 'd':
            if (count == 1)
                text += std::to_string(aDay);
            else if (count == 2)
                text += TwoDigits(aDay);
            else
                text += (count == 3 ? aNames.ShortDays : aNames.Days)[Weekday(aYear, aMonth, aDay)];
            break;
        case 'M':
            if (count == 1)
                text += std::to_string(aMonth);
            else if (count == 2)
                text += TwoDigits(aMonth);
            else
                text += (count == 3 ? aNames.ShortMonths : aNames.Months)[aMonth - 1];
            break;
        case 'y':
            if (count == 1)
                text += std::to_string(year % 100);
            else if (count == 2)
                text += TwoDigits(year % 100);
            else
                text += std::to_string(year);
            break;
        case 'g': text += "A.D."; break;
        default: text.append(count, c); break;
        }
        at += count;
    }
    return text;
}
