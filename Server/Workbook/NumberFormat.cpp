/*
 * Renders a cell value as the text its format code shows. FormattedText picks a semicolon section
 * by the value's type and sign, then sends it down a general, date, text or numeric path. Those
 * paths share Pieces, which separates literal text from code characters, so quoted letters never
 * act as codes. The order of the tests in FormattedText matters, since one section can satisfy
 * several of them.
 */
#include "Server/Workbook/NumberFormat.h"

#include "Server/Workbook/CellText.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace wbs {
namespace {

// The cast is needed because std::tolower is undefined for negative char values other than EOF.
char Lower(char aCharacter) { return static_cast<char>(std::tolower(static_cast<unsigned char>(aCharacter))); }

bool SameIgnoringCase(std::string_view aLeft, std::string_view aRight)
{
    if (aLeft.size() != aRight.size())
        return false;
    for (std::size_t index = 0; index < aLeft.size(); ++index)
        if (Lower(aLeft[index]) != Lower(aRight[index]))
            return false;
    return true;
}

// The sections of a format, split at semicolons outside quotes and brackets.
std::vector<std::string_view> Sections(std::string_view aFormat)
{
    std::vector<std::string_view> sections;
    bool quoted = false;
    bool bracketed = false;
    std::size_t start = 0;
    for (std::size_t at = 0; at < aFormat.size(); ++at) {
        const char character = aFormat[at];
        // A backslash outside quotes shields the next character, so an escaped semicolon or quote
        // neither splits nor opens anything.
        if (character == '\\' && !quoted) {
            ++at;
        } else if (character == '"') {
            quoted = !quoted;
        } else if (!quoted && character == '[') {
            bracketed = true;
        } else if (!quoted && character == ']') {
            bracketed = false;
        } else if (!quoted && !bracketed && character == ';') {
            sections.push_back(aFormat.substr(start, at - start));
            start = at + 1;
        }
    }
    // The rest is added even when empty, so there is at least one section and callers may take the
    // first unchecked. "0;;" gives three, the last two empty.
    sections.push_back(aFormat.substr(start));
    return sections;
}

// One piece of a section: a literal text, or a code character.
struct Piece {
    // A piece that is not literal holds exactly one character, so its text[0] can be read; a
    // literal may be empty, as from a pair of quotes with nothing between.
    bool literal = false;
    std::string text;
};

// A section's pieces: quoted texts and escaped characters are literal, brackets are left out.
std::vector<Piece> Pieces(std::string_view aSection)
{
    std::vector<Piece> pieces;
    for (std::size_t at = 0; at < aSection.size(); ++at) {
        const char character = aSection[at];
        if (character == '"') {
            const auto end = aSection.find('"', at + 1);
            pieces.push_back(
                {true, std::string(aSection.substr(at + 1, end == std::string_view::npos ? std::string_view::npos
                                                                                         : end - at - 1))});
            // The loop's own increment then steps past the closing quote. Without a closing quote,
            // the rest of the section is the literal.
            at = end == std::string_view::npos ? aSection.size() : end;
        } else if (character == '\\' && at + 1 < aSection.size()) {
            pieces.push_back({true, std::string(1, aSection[++at])});
        } else if (character == '[') {
            const auto end = aSection.find(']', at);
            at = end == std::string_view::npos ? aSection.size() : end;
        } else if (character == '_' && at + 1 < aSection.size()) {
            pieces.push_back({true, " "}); // room the width of the next character
            ++at;
        } else if (character == '*' && at + 1 < aSection.size()) {
            ++at; // fill with the next character: nothing to fill here
        } else {
            // A backslash, underscore or asterisk that ends the section has nothing to act on and
            // lands here as a code character.
            pieces.push_back({false, std::string(1, character)});
        }
    }
    return pieces;
}

bool HasDateCodes(std::string_view aSection)
{
    // Literals and bracketed parts do not count: neither the "d" in a quoted "days" nor the one in
    // [Red] makes a section a date.
    for (const Piece& piece : Pieces(aSection))
        if (!piece.literal && std::string_view("dmyhsDMYHS").find(piece.text[0]) != std::string_view::npos)
            return true;
    return false;
}

bool IsGeneral(std::string_view aSection)
{
    std::string code;
    for (const Piece& piece : Pieces(aSection))
        if (!piece.literal)
            code += piece.text;
    return SameIgnoringCase(code, "General");
}

// The civil date of an Excel serial day (1 is 1 January 1900; 60 is the 29 February 1900 the
// application counts).
void SerialDate(std::int64_t aDay, int& aYear, int& aMonth, int& aDayOfMonth, int& aWeekday)
{
    // Adding 7 before the second remainder keeps the result within 0 to 6 for negative days too,
    // as the index into kDays requires.
    aWeekday = static_cast<int>(((aDay + 6) % 7 + 7) % 7); // serial 1 was a Sunday in this count
    if (aDay == 60) {
        aYear = 1900;
        aMonth = 2;
        aDayOfMonth = 29;
        return;
    }
    // Serial 59 becomes 60, and 60 days after 30 December 1899 is 28 February 1900. Serial 61 is
    // left alone and gives 1 March.
    if (aDay < 60)
        ++aDay; // before the day that never was, the count runs one ahead of the calendar
    // Days from 1 March of year 0 (Howard Hinnant's days-to-civil), 30 December 1899 being day 0 here.
    const std::int64_t days = aDay + 693899;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, and each run of five from there has 153 days. Day 306 of such
    // a year gives 10, which is January, and the day formula then yields 1.
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    aDayOfMonth = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    aMonth = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    aYear = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 + (aMonth <= 2 ? 1 : 0));
}

constexpr std::array<std::string_view, 12> kMonths = {"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};

// The width is a minimum: 7 at width 2 gives "07", while 2024 at width 2 keeps its four digits.
std::string Padded(int aNumber, std::size_t aWidth)
{
    std::string text = std::to_string(aNumber);
    while (text.size() < aWidth)
        text.insert(text.begin(), '0');
    return text;
}

std::string DateText(double aSerial, std::string_view aSection)
{
    // The upper bound is the serial of 1 January 10000, the first day past the four-digit years.
    if (aSerial < 0 || aSerial >= 2958466.0)
        return std::string(11, '#'); // no date shows for it
    std::int64_t day = static_cast<std::int64_t>(std::floor(aSerial));
    auto seconds = static_cast<std::int64_t>(std::llround((aSerial - static_cast<double>(day)) * 86400.0));
    // Rounding can reach a full day: 1.999999 leaves 86399.91 seconds, which rounds to 86400, so
    // it shows as midnight of day 2 and not as hour 24.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    int year = 0, month = 0, dayOfMonth = 0, weekday = 0;
    SerialDate(day, year, month, dayOfMonth, weekday);
    const int hour = static_cast<int>(seconds / 3600);
    const int minute = static_cast<int>(seconds / 60 % 60);
    const int second = static_cast<int>(seconds % 60);

    const std::vector<Piece> pieces = Pieces(aSection);
    // This needs a pass of its own because the AM/PM mark usually follows the hour it changes.
    bool twelveHour = false;
    for (std::size_t index = 0; index + 1 < pieces.size(); ++index)
        if (!pieces[index].literal && (pieces[index].text == "A" || pieces[index].text == "a") &&
            (pieces[index + 1].text == "M" || pieces[index + 1].text == "m" || pieces[index + 1].text == "/"))
            twelveHour = true;
    std::string text;
    bool afterHour = false;
    for (std::size_t index = 0; index < pieces.size();) {
        const Piece& piece = pieces[index];
        if (piece.literal) {
            text += piece.text;
            ++index;
            continue;
        }
        const char code = Lower(piece.text[0]);
        // A run is the same code letter repeated, whatever its case; its length selects the form
        // shown. A literal between two letters ends the run.
        std::size_t run = 1;
        while (index + run < pieces.size() && !pieces[index + run].literal &&
               Lower(pieces[index + run].text[0]) == code)
            ++run;
        // "AM/PM" and "A/P"
        if (code == 'a') {
            std::string ahead;
            // The mark is spread over single-character pieces, so up to five are joined to
            // compare. If neither form matches, the letter is copied out like any other character.
            for (std::size_t look = index; look < pieces.size() && look < index + 5; ++look)
                ahead += pieces[look].text;
            if (SameIgnoringCase(ahead, "AM/PM")) {
                text += hour < 12 ? "AM" : "PM";
                index += 5;
                continue;
            }
            if (SameIgnoringCase(ahead.substr(0, 3), "A/P")) {
                text += hour < 12 ? "A" : "P";
                index += 3;
                continue;
            }
        }
        // "m" after an hour or before a second is minutes.
        bool minutes = false;
        // The search ahead skips literals and separators and stops at the next date or hour code.
        // In "mm:ss" it meets the "s", so these are minutes; in "m/d/yyyy" it meets the "d" first,
        // so this is the month.
        if (code == 'm') {
            minutes = afterHour;
            for (std::size_t look = index + run; look < pieces.size() && !minutes; ++look) {
                if (pieces[look].literal)
                    continue;
                const char next = Lower(pieces[look].text[0]);
                if (next == 's')
                    minutes = true;
                if (std::string_view("dmyh").find(next) != std::string_view::npos)
                    break;
            }
        }
        // On the twelve-hour clock 0 and 12 both show as 12, and 13 as 1.
        const int shownHour = twelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
        switch (code) {
        case 'y': text += run <= 2 ? Padded(year % 100, 2) : Padded(year, 4); break;
        // For March, runs of one to four give "3", "03", "Mar" and "March", and longer ones the
        // initial "M".
        case 'm':
            if (minutes)
                text += Padded(minute, run >= 2 ? 2 : 1);
            else if (run <= 2)
                text += Padded(month, run);
            else if (run == 3)
                text += kMonths[static_cast<std::size_t>(month - 1)].substr(0, 3);
            else if (run == 4)
                text += kMonths[static_cast<std::size_t>(month - 1)];
            else
                text += kMonths[static_cast<std::size_t>(month - 1)].substr(0, 1);
            break;
        case 'd':
            if (run <= 2)
                text += Padded(dayOfMonth, run);
            else
                text += run == 3 ? kDays[static_cast<std::size_t>(weekday)].substr(0, 3)
                                 : kDays[static_cast<std::size_t>(weekday)];
            break;
        case 'h': text += Padded(shownHour, run >= 2 ? 2 : 1); break;
        case 's': text += Padded(second, run >= 2 ? 2 : 1); break;
        default: text += std::string(run, piece.text[0]); break;
        }
        // Separators such as ":" keep the flag set, so the "mm" in "h:mm" is still read as
        // minutes. Any day, month, year or second code clears it.
        afterHour = code == 'h' || (afterHour && code != 'd' && code != 'y' && code != 'm' && code != 's');
        if (code == 'm' && minutes)
            afterHour = false;
        index += run;
    }
    return text;
}

// Expects bare digits, without sign or point. Working from the right leaves the positions still to
// come unshifted: "1234567" becomes "1234,567", then "1,234,567". The index is signed so that
// fewer than three digits end the loop at once.
std::string Grouped(std::string aDigits)
{
    for (auto at = static_cast<std::ptrdiff_t>(aDigits.size()) - 3; at > 0; at -= 3)
        aDigits.insert(static_cast<std::size_t>(at), 1, ',');
    return aDigits;
}

// A number through a numeric section: its digit codes (0 # ? . ,) make the number, the rest is text.
std::string NumberText(double aNumber, std::string_view aSection, bool aSigned)
{
    const std::vector<Piece> pieces = Pieces(aSection);
    // Holding pieces.size() means no digit code has been met. Until one is, a comma counts as
    // plain text, while a point may open the number itself.
    std::size_t first = pieces.size();
    std::size_t last = 0;
    bool percent = false;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        if (pieces[index].literal)
            continue;
        const char code = pieces[index].text[0];
        if (code == '%')
            percent = true;
        if (code == '0' || code == '#' || code == '?' || (code == '.' && first < pieces.size()) ||
            (code == ',' && first < pieces.size())) {
            first = std::min(first, index);
            last = index;
        } else if (code == '.' && first == pieces.size()) {
            first = last = index;
        }
    }
    // The sign is left off here and decided at the end. The "%" stays in the surrounding text, so
    // 0.25 through "0%" shows "25%".
    double value = std::fabs(aNumber) * (percent ? 100.0 : 1.0);
    std::string prefix;
    std::string suffix;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        if (index >= first && index <= last)
            continue;
        (index < first ? prefix : suffix) += pieces[index].text;
    }
    if (first == pieces.size()) // no digit codes: the section is all text
        return (aSigned && aNumber < 0 ? "-" : "") + prefix + suffix;
    int integerZeros = 0, decimals = 0, decimalZeros = 0, scale = 0;
    bool grouped = false, inFraction = false;
    for (std::size_t index = first; index <= last; ++index) {
        const char code = pieces[index].literal ? ' ' : pieces[index].text[0];
        if (code == '.')
            inFraction = true;
        else if (code == ',') {
            // Commas that end the digits (or stand before the point) divide by a thousand each;
            // one between digits groups them.
            bool ending = true;
            for (std::size_t next = index + 1; next <= last && ending; ++next)
                ending = pieces[next].text == "," || pieces[next].text == ".";
            if (ending)
                ++scale;
            else
                grouped = true;
        } else if (code == '0' || code == '#' || code == '?') {
            if (inFraction) {
                ++decimals;
                decimalZeros += code == '0' ? 1 : 0;
            } else {
                integerZeros += code == '0' ? 1 : 0;
            }
        }
    }
    // Scaling must come before rounding, so that the decimals apply to the scaled value: 1234567
    // through "#,##0," becomes 1234.567, then 1235, and shows "1,235".
    value /= std::pow(1000.0, scale);
    // Halves round away from zero, as the application shows them, not to the even neighbour.
    if (const double factor = std::pow(10.0, decimals); value * factor < 9e15)
        value = std::round(value * factor) / factor;
    // The largest double has 309 digits before the point, which leaves room for 89 decimals;
    // snprintf cuts off anything longer.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string digits = buffer;
    std::string fraction;
    if (const auto point = digits.find('.'); point != std::string::npos) {
        fraction = digits.substr(point + 1);
        digits.resize(point);
    }
    // Zeros are dropped only down to the count of "0" codes after the point: 1.5 through "0.0#" is
    // printed as "1.50" and shown as "1.5".
    while (static_cast<int>(fraction.size()) > decimalZeros && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // Without a "0" code before the point a lone zero disappears: 0.5 through "#.0" shows ".5".
    if (digits == "0" && integerZeros == 0)
        digits.clear();
    // Padding precedes grouping so that the added zeros are grouped too: 7 through "0,000" shows
    // "0,007".
    while (static_cast<int>(digits.size()) < integerZeros)
        digits.insert(digits.begin(), '0');
    if (grouped)
        digits = Grouped(digits);
    std::string number = digits;
    if (decimals > 0)
        number += "." + fraction;
    // A negative number that rounds to zero loses its minus: -0.001 through "0.00" shows "0.00".
    // Otherwise the minus goes before the prefix, so -5 through "$0" shows "-$5".
    const bool zero = number.find_first_of("123456789") == std::string::npos;
    return (aSigned && aNumber < 0 && !zero ? "-" : "") + prefix + number + suffix;
}

std::string TextThrough(std::string_view aText, std::string_view aSection)
{
    // Each "@" code is replaced by the whole text, and the other pieces are copied as they are.
    std::string shown;
    for (const Piece& piece : Pieces(aSection))
        shown += !piece.literal && piece.text == "@" ? std::string(aText) : piece.text;
    return shown;
}

} // namespace

bool IsDateFormat(std::string_view aFormat)
{
    // Only the first section decides, whatever the later ones hold.
    const std::string_view section = Sections(aFormat).front();
    return !IsGeneral(section) && HasDateCodes(section);
}

std::string FormattedText(const CellValue& aValue, std::string_view aFormat)
{
    const std::vector<std::string_view> sections = Sections(aFormat);
    if (const std::string* text = std::get_if<std::string>(&aValue)) {
        // A fourth section is the one for text. Failing that, a lone section applies if it has an
        // "@"; in other cases the text shows unchanged.
        if (sections.size() >= 4)
            return TextThrough(*text, sections[3]);
        if (sections.size() == 1 && sections[0].find('@') != std::string_view::npos)
            return TextThrough(*text, sections[0]);
        return *text;
    }
    const double* number = std::get_if<double>(&aValue);
    if (number == nullptr)
        return DisplayText(aValue);
    std::string_view section = sections[0];
    bool signedSection = true;
    // With two or more sections a negative number takes the second: -5 through "0;(0)" shows
    // "(5)". Zero needs a third section, or it uses the first.
    if (*number < 0 && sections.size() >= 2) {
        section = sections[1];
        signedSection = false; // the negative section shows the sign itself, if at all
    } else if (*number == 0 && sections.size() >= 3) {
        section = sections[2];
    }
    // An empty section hides the value: -5 through "0;;" shows nothing.
    if (section.empty())
        return {};
    // This comes before the search for exponent codes, which would match the "e" in "General".
    if (IsGeneral(section))
        return TextThrough(GeneralNumberText(signedSection ? *number : std::fabs(*number)), "@");
    // Dates must be tested before the "/" below, or "m/d/yyyy" would be taken for a fraction.
    if (HasDateCodes(section))
        return DateText(*number, section);
    // Exponent and fraction codes are not laid out: such numbers show in the general form, with
    // their sign.
    for (const Piece& piece : Pieces(section))
        if (!piece.literal && (piece.text == "E" || piece.text == "e" || piece.text == "/"))
            return GeneralNumberText(*number);
    if (section.find('@') != std::string_view::npos)
        return TextThrough(GeneralNumberText(*number), section);
    return NumberText(*number, section, signedSection);
}

// A whole serial gets the date alone; 45000.5 has a time of day, so the hour and minutes are
// added.
std::string_view DateFormatFor(double aDate) { return aDate == std::floor(aDate) ? "m/d/yyyy" : "m/d/yyyy h:mm"; }

} // namespace wbs
