/*
 * Decides what a typed text means by trying readings in a fixed order and taking the first that
 * fits: formula, apostrophe text, number, Boolean, error, plain text. The number and error parsers
 * also work alone and answer with nothing rather than a partial reading. No state is kept between
 * calls.
 */
#include "Server/Workbook/CellInput.h"

#include "Server/Workbook/CellText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace wbs {
namespace {

std::string_view TrimSpaces(std::string_view aText)
{
    // Only the space character is trimmed, so a tab stays and makes a number unreadable. A text of
    // spaces alone becomes empty.
    const auto first = aText.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = aText.find_last_not_of(' ');
    return aText.substr(first, last - first + 1);
}

bool EqualsIgnoringCase(std::string_view aLeft, std::string_view aRight)
{
    // The sizes must be compared first, since std::equal reads as many characters from the right
    // text as the left one has.
    return aLeft.size() == aRight.size() &&
           std::equal(aLeft.begin(), aLeft.end(), aRight.begin(), [](char aFirst, char aSecond) {
               return std::toupper(static_cast<unsigned char>(aFirst)) ==
                      std::toupper(static_cast<unsigned char>(aSecond));
           });
}

// Removes thousands separators when they group the integer part in threes ("1,234,567");
// returns false for commas anywhere else.
bool RemoveThousandsSeparators(std::string_view aText, std::string& aDigits)
{
    // Without a point or exponent the search gives npos, which min turns into the text's length.
    const auto integerEnd = std::min(aText.find_first_of(".eE"), aText.size());
    const auto firstComma = aText.find(',');
    if (firstComma == std::string_view::npos) {
        aDigits.assign(aText);
        return true;
    }
    // A first comma behind the point or exponent groups nothing, as in "1.5,000".
    if (firstComma > integerEnd)
        return false;
    std::size_t digitsBefore = 0;
    std::size_t sinceComma = 0;
    bool seenComma = false;
    for (std::size_t index = 0; index < integerEnd; ++index) {
        const char character = aText[index];
        if (character == ',') {
            // The first group needs one to three digits and the later ones exactly three:
            // "1,234,567" passes, while ",123", "1234,567" and "1,23,456" fail.
            if ((seenComma && sinceComma != 3) || (!seenComma && (digitsBefore == 0 || digitsBefore > 3)))
                return false;
            seenComma = true;
            sinceComma = 0;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(character)))
            seenComma ? ++sinceComma : ++digitsBefore;
        aDigits.push_back(character);
    }
    // No comma follows the last group, so it is checked after the loop; "12,34" fails here with 2.
    if (sinceComma != 3)
        return false;
    // The tail is copied unchecked. A comma in it, as in "1,234.5,6", later stops from_chars early
    // and the number is refused.
    aDigits.append(aText.substr(integerEnd));
    return true;
}

} // namespace

std::optional<double> ParseTypedNumber(std::string_view aText)
{
    std::string_view text = TrimSpaces(aText);
    bool percent = false;
    if (!text.empty() && text.back() == '%') {
        percent = true;
        // Trimming again lets "50 %" read like "50%".
        text = TrimSpaces(text.substr(0, text.size() - 1));
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        // The sign is taken off here because from_chars accepts no plus sign. What follows must be
        // a digit or a point, so "- 5" and "+-5" are not numbers.
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Only digits, one point and an exponent: from_chars alone would accept "inf" and "nan".
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return std::nullopt;
    std::string digits;
    if (!RemoveThousandsSeparators(text, digits))
        return std::nullopt;
    double number = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, number, std::chars_format::general);
    // The whole text must be used and the value must fit a double: "12abc" leaves letters over and
    // "1e999" is out of range, so both give nothing.
    if (error != std::errc{} || stop != end)
        return std::nullopt;
    if (percent)
        number /= 100;
    return negative ? -number : number;
}

std::optional<CellError> ParseErrorLiteral(std::string_view aText)
{
    static constexpr std::array errors{CellError::Null, CellError::Div0, CellError::Value, CellError::Ref,
                                       CellError::Name, CellError::Num,  CellError::NA};
    const std::string_view text = TrimSpaces(aText);
    for (CellError error : errors)
        if (EqualsIgnoringCase(text, ErrorText(error)))
            return error;
    return std::nullopt;
}

CellInput InterpretTypedText(std::string_view aText)
{
    if (aText.empty())
        return {};
    // Tested on the untrimmed text, so " =A1" with a leading space is no formula and ends as a
    // text.
    if (aText.front() == '=')
        return CellInput{std::monostate{}, std::string(aText)};
    // Must come before the number test: "'12" gives the text "12". An apostrophe alone gives an
    // empty text, which is not the same value as an empty cell.
    if (aText.front() == '\'')
        return CellInput{std::string(aText.substr(1)), {}};
    if (const auto number = ParseTypedNumber(aText))
        return CellInput{*number, {}};
    const std::string_view trimmed = TrimSpaces(aText);
    if (EqualsIgnoringCase(trimmed, "TRUE"))
        return CellInput{true, {}};
    if (EqualsIgnoringCase(trimmed, "FALSE"))
        return CellInput{false, {}};
    if (const auto error = ParseErrorLiteral(trimmed))
        return CellInput{*error, {}};
    // The original is stored rather than the trimmed copy, so the spaces around a plain text
    // survive.
    return CellInput{std::string(aText), {}};
}

} // namespace wbs
