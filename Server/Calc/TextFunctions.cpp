// Text: lengths and positions in UTF-16 units, as the spreadsheet counts them (LEN("日本") is 2,
// an emoji counts 2), case, trimming, searching, replacing, TEXT and VALUE, codes.

#include "Server/Calc/ArgumentRules.h"
#include "Server/Calc/Coercion.h"
#include "Server/Calc/Criteria.h"
#include "Server/Calc/FunctionLibrary.h"
#include "Server/Calc/TextFormat.h"
#include "Server/Calc/UnicodeText.h"

#include <cmath>

namespace wbs::calc {
namespace {

using Arguments = std::span<Operand>;

// Applies the length limit to results built in UTF-16. The limit is in units, not in UTF-8 bytes.
Operand TextResult(const std::u16string& aText)
{
    if (aText.size() > kMaxTextUnits)
        return CellValue{CellError::Value};
    return CellValue{Utf8FromUtf16(aText)};
}

// Leaves aText untouched when the argument is an error.
std::optional<CellError> Utf16Argument(CallContext& aContext, Arguments anArguments, std::size_t anIndex,
                                       std::u16string& aText)
{
    std::string text;
    if (const auto error = TextArgument(aContext, anArguments, anIndex, text))
        return error;
    aText = Utf16FromUtf8(text);
    return std::nullopt;
}

// A count or position argument: truncated, with a lower bound under which it is #VALUE!.
std::optional<CellError> CountArgument(CallContext& aContext, Arguments anArguments, std::size_t anIndex,
                                       long long& aCount, long long aDefault, long long aMinimum)
{
    // The default stands in only for an argument absent from the end of the list. One that is
    // present but blank is converted like any other value.
    if (anIndex >= anArguments.size()) {
        aCount = aDefault;
        return std::nullopt;
    }
    double number = 0;
    if (const auto error = ToNumber(aContext.Scalar(anArguments[anIndex]), number))
        return error;
    // The bound is tested before truncation, so with a minimum of 0 the value -0.5 is refused
    // although it would truncate to 0.
    if (number < aMinimum)
        return CellError::Value;
    // The cap keeps the cast within range for very large numbers; 1e9 is far more than a position
    // or count needs.
    aCount = number > 1e9 ? 1000000000LL : static_cast<long long>(number);
    return std::nullopt;
}

Operand Len(CallContext& aContext, Arguments anArguments)
{
    std::string text;
    if (const auto error = TextArgument(aContext, anArguments, 0, text))
        return CellValue{*error};
    return CellValue{static_cast<double>(Utf16Length(text))};
}

// LEFT and RIGHT in one body. The count is 1 when left out and is cut to the length of the text,
// so the subtraction for RIGHT cannot go below zero.
template <bool kFromLeft>
Operand Side(CallContext& aContext, Arguments anArguments)
{
    std::u16string text;
    long long count = 0;
    if (const auto error = Utf16Argument(aContext, anArguments, 0, text))
        return CellValue{*error};
    if (const auto error = CountArgument(aContext, anArguments, 1, count, 1, 0))
        return CellValue{*error};
    const std::size_t taken = std::min<std::size_t>(text.size(), static_cast<std::size_t>(count));
    return TextResult(kFromLeft ? text.substr(0, taken) : text.substr(text.size() - taken));
}

Operand Mid(CallContext& aContext, Arguments anArguments)
{
    std::u16string text;
    long long start = 0;
    long long count = 0;
    if (const auto error = Utf16Argument(aContext, anArguments, 0, text))
        return CellValue{*error};
    if (const auto error = CountArgument(aContext, anArguments, 1, start, 1, 1))
        return CellValue{*error};
    if (const auto error = CountArgument(aContext, anArguments, 2, count, 0, 0))
        return CellValue{*error};
    // A start past the end gives an empty text and not an error. It also keeps substr from
    // throwing, which it does for a position beyond the size.
    if (static_cast<std::size_t>(start) > text.size())
        return CellValue{std::string()};
    // substr stops at the end by itself, so MID("abcd", 3, 9) is "cd".
    return TextResult(text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

// UPPER and LOWER differ only in the mapping function given as the template argument.
template <std::u16string (*kMap)(std::u16string_view)>
Operand Mapped(CallContext& aContext, Arguments anArguments)
{
    std::u16string text;
    if (const auto error = Utf16Argument(aContext, anArguments, 0, text))
        return CellValue{*error};
    return TextResult(kMap(text));
}

// Beyond ASCII, a unit is a letter if its lower and upper forms differ. Characters without case,
// such as 日, therefore end a word for PROPER.
bool IsLetter(char16_t aUnit)
{
    if (aUnit < 0x80)
        return (aUnit >= 'a' && aUnit <= 'z') || (aUnit >= 'A' && aUnit <= 'Z');
    return LowerCaseUnit(aUnit) != UpperCase(std::u16string_view(&aUnit, 1))[0]; // letters that have a case
}

// PROPER: a letter after a non-letter in upper case, every other letter in lower case.
Operand Proper(CallContext& aContext, Arguments anArguments)
{
    std::u16string text;
    if (const auto error = Utf16Argument(aContext, anArguments, 0, text))
        return CellValue{*error};
    // Digits and apostrophes are non-letters, so "it's 2nd" becomes "It'S 2Nd". Only the first
    // unit of an upper-case form is used, so the text keeps its length.
    bool afterLetter = false;
    for (char16_t& unit : text) {
        const bool letter = IsLetter(unit);
        if (letter)
            unit = afterLetter ? LowerCaseUnit(unit) : UpperCase(std::u16string_view(&unit, 1))[0];
        afterLetter = letter;
    }
    return TextResult(text);
}

// TRIM drops spaces at both ends and keeps one between words.
Operand Trim(CallContext& aContext, Arguments anArguments)
{
    std::string text;
    if (const auto error = TextArgument(aContext, anArguments, 0, text))
        return CellValue{*error};
    std::string trimmed;
    // A space is only remembered here and written before the next other character, so spaces at
    // the end never get out. At the start the result is still empty, so nothing is remembered.
    // Tabs and other white space are kept.
    bool pendingSpace = false;
    for (const char c : text) {
        if (c == ' ') {
            pendingSpace = !trimmed.empty();
            continue;
        }
        if (pendingSpace)
            trimmed += ' ';
        pendingSpace = false;
        trimmed += c;
    }
    return CellValue{trimmed};
}

Operand Concatenate(CallContext& aContext, Arguments anArguments)
{
    std::string joined;
    for (std::size_t index = 0; index < anArguments.size(); ++index) {
        std::string text;
        if (const auto error = TextArgument(aContext, anArguments, index, text))
            return CellValue{*error};
        joined += text;
        // UTF-8 never takes fewer bytes than UTF-16 takes units, so the cheap byte count comes
        // first and the units are counted only when it is over the limit. Testing after each
        // argument stops a long join early.
        if (joined.size() > kMaxTextUnits && Utf16Length(joined) > kMaxTextUnits)
            return CellValue{CellError::Value};
    }
    return CellValue{joined};
}

Operand Text(CallContext& aContext, Arguments anArguments)
{
    const CellValue value = aContext.Scalar(anArguments[0]);
    std::string format;
    // An error in the format is returned before one in the value.
    if (const auto error = TextArgument(aContext, anArguments, 1, format))
        return CellValue{*error};
    if (IsError(value))
        return value;
    double number = 0;
    // A failed conversion is not reported here. Errors were returned above, so what fails now is
    // shown as text without using the format.
    if (ToNumber(value, number)) {
        std::string text;
        ToText(value, text);
        return CellValue{text}; // a text that is no number is shown as it is
    }
    return FormatNumber(number, format, aContext.Date1904());
}

// Numbers pass through, an empty value is 0 and a text is parsed. A logical reaches the last line
// and is #VALUE!, as is a text that does not parse.
Operand Value(CallContext& aContext, Arguments anArguments)
{
    const CellValue value = aContext.Scalar(anArguments[0]);
    if (const double* number = std::get_if<double>(&value))
        return CellValue{*number};
    if (IsEmptyValue(value))
        return CellValue{0.0};
    if (const std::string* text = std::get_if<std::string>(&value))
        if (const auto number = NumberFromText(*text))
            return CellValue{*number};
    return IsError(value) ? value : CellValue{CellError::Value};
}

// FIND is exact and SEARCH ignores case and takes wildcards; both count from 1 in UTF-16 units.
template <bool kSearch>
Operand Find(CallContext& aContext, Arguments anArguments)
{
    std::u16string wanted;
    std::u16string within;
    long long start = 1;
    if (const auto error = Utf16Argument(aContext, anArguments, 0, wanted))
        return CellValue{*error};
    if (const auto error = Utf16Argument(aContext, anArguments, 1, within))
        return CellValue{*error};
    if (const auto error = CountArgument(aContext, anArguments, 2, start, 1, 1))
        return CellValue{*error};
    // An empty search text may start one place past the end: FIND("", "abc", 4) is 4, while any
    // other text there is #VALUE!.
    if (static_cast<std::size_t>(start) > within.size() + (wanted.empty() ? 1 : 0))
        return CellValue{CellError::Value};
    const std::size_t from = static_cast<std::size_t>(start - 1);
    if (!kSearch) {
        const std::size_t found = within.find(wanted, from);
        return found == std::u16string::npos ? CellValue{CellError::Value} : CellValue{static_cast<double>(found + 1)};
    }
    const std::u16string text = LowerCase(within);
    // The added star lets the pattern match the beginning of what is left, so the first position
    // that matches is the answer. SEARCH("b?d", "ABCD") fails at 1 and matches at 2.
    const std::u16string pattern = LowerCase(wanted) + u"*";
    for (std::size_t at = from; at <= text.size(); ++at)
        if (WildcardMatch(std::u16string_view(text).substr(at), pattern))
            return CellValue{static_cast<double>(at + 1)};
    return CellValue{CellError::Value};
}

Operand Substitute(CallContext& aContext, Arguments anArguments)
{
    std::u16string text;
    std::u16string old;
    std::u16string replacement;
    // Stays 0 when no instance is given, which means that each occurrence is replaced.
    long long instance = 0;
    if (const auto error = Utf16Argument(aContext, anArguments, 0, text))
        return CellValue{*error};
    if (const auto error = Utf16Argument(aContext, anArguments, 1, old))
        return CellValue{*error};
    if (const auto error = Utf16Argument(aContext, anArguments, 2, replacement))
        return CellValue{*error};
    if (IsGiven(anArguments, 3))
        if (const auto error = CountArgument(aContext, anArguments, 3, instance, 0, 1))
            return CellValue{*error};
    // An empty search text would be found at the same place again and again, and the loop below
    // would never move on.
    if (old.empty())
        return TextResult(text);
    std::u16string result;
    long long seen = 0;
    std::size_t at = 0;
    // The search goes on behind each match in the original text, so matches do not overlap and
    // replacements are not searched: "aa" to "b" in "aaa" gives "ba".
    for (std::size_t found; (found = text.find(old, at)) != std::u16string::npos; at = found + old.size()) {
        ++seen;
        result.append(text, at, found - at);
        // Occurrences other than the wanted one are put back: replacing the second "-" of "a-b-c"
        // with "+" gives "a-b+c".
        result += instance == 0 || seen == instance ? replacement : old;
        if (result.size() > kMaxTextUnits)
            return CellValue{CellError::Value};
    }
    result.append(text, at);
    return TextResult(result);
}

Operand Replace(CallContext& aContext, Arguments anArguments)
{
    std::u16string text;
    long long start = 0;
    long long count = 0;
    std::u16string replacement;
    if (const auto error = Utf16Argument(aContext, anArguments, 0, text))
        return CellValue{*error};
    if (const auto error = CountArgument(aContext, anArguments, 1, start, 1, 1))
        return CellValue{*error};
    if (const auto error = CountArgument(aContext, anArguments, 2, count, 0, 0))
        return CellValue{*error};
    if (const auto error = Utf16Argument(aContext, anArguments, 3, replacement))
        return CellValue{*error};
    // A start past the end is moved to the end, so the new text is appended. Cutting the count in
    // the same way, REPLACE("abcdef", 2, 3, "X") gives "aXef".
    const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(start - 1), text.size());
    text.replace(from, std::min<std::size_t>(static_cast<std::size_t>(count), text.size() - from), replacement);
    return TextResult(text);
}

Operand Rept(CallContext& aContext, Arguments anArguments)
{
    std::u16string text;
    long long times = 0;
    if (const auto error = Utf16Argument(aContext, anArguments, 0, text))
        return CellValue{*error};
    if (const auto error = CountArgument(aContext, anArguments, 1, times, 0, 0))
        return CellValue{*error};
    if (text.empty() || times == 0)
        return CellValue{std::string()};
    // The length is checked before anything is built, so a large count costs no memory. The cap in
    // CountArgument keeps this product small enough for a 64-bit size.
    if (text.size() * static_cast<std::size_t>(times) > kMaxTextUnits)
        return CellValue{CellError::Value};
    std::u16string result;
    for (long long copy = 0; copy < times; ++copy)
        result += text;
    return TextResult(result);
}

Operand Exact(CallContext& aContext, Arguments anArguments)
{
    std::string left;
    std::string right;
    if (const auto error = TextArgument(aContext, anArguments, 0, left))
        return CellValue{*error};
    if (const auto error = TextArgument(aContext, anArguments, 1, right))
        return CellValue{*error};
    // Compares the UTF-8 bytes, so case matters, and so do different encodings of the same
    // accented letter.
    return CellValue{left == right};
}

// CHAR and CODE use the Windows code page 1252, as the spreadsheet does on Western systems.
constexpr char16_t kWindows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

Operand Char(CallContext& aContext, Arguments anArguments)
{
    double number = 0;
    if (const auto error = NumberArgument(aContext, anArguments, 0, number))
        return CellValue{*error};
    // Truncated before the range test: 255.9 is accepted as 255, and 0.9 becomes 0 and is refused.
    const double code = std::trunc(number);
    if (code < 1 || code > 255)
        return CellValue{CellError::Value};
    const auto byte = static_cast<char16_t>(code);
    // Only 128 to 159 need the table, indexed from 0x80. Other codes have the same number in
    // Unicode.
    const char16_t unit = byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
    return CellValue{Utf8FromUtf16(std::u16string(1, unit))};
}

// The reverse of Char for the first UTF-16 unit; the rest of the text is ignored.
Operand Code(CallContext& aContext, Arguments anArguments)
{
    std::u16string text;
    if (const auto error = Utf16Argument(aContext, anArguments, 0, text))
        return CellValue{*error};
    if (text.empty())
        return CellValue{CellError::Value};
    const char16_t unit = text.front();
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return CellValue{static_cast<double>(unit)};
    // Searches the same table backwards, so an entry at index 5 gives code 133 and both functions
    // stay in step.
    for (int index = 0; index < 32; ++index)
        if (kWindows1252High[index] == unit)
            return CellValue{static_cast<double>(0x80 + index)};
    return CellValue{63.0}; // "?", as the code page writes what it lacks
}

// The fixed minimums let Text and Value read anArguments[0] directly. Optional arguments, such as
// the count of LEFT, go through CountArgument, which accepts an index beyond the list.
constexpr FunctionSpec kText[] = {
    {"LEN", 1, 1, Len},
    {"LEFT", 1, 2, Side<true>},
    {"RIGHT", 1, 2, Side<false>},
    {"MID", 3, 3, Mid},
    {"UPPER", 1, 1, Mapped<UpperCase>},
    {"LOWER", 1, 1, Mapped<LowerCase>},
    {"PROPER", 1, 1, Proper},
    {"TRIM", 1, 1, Trim},
    {"CONCATENATE", 1, 255, Concatenate},
    {"TEXT", 2, 2, Text},
    {"VALUE", 1, 1, Value},
    {"FIND", 2, 3, Find<false>},
    {"SEARCH", 2, 3, Find<true>},
    {"SUBSTITUTE", 3, 4, Substitute},
    {"REPLACE", 4, 4, Replace},
    {"REPT", 2, 2, Rept},
    {"EXACT", 2, 2, Exact},
    {"CHAR", 1, 1, Char},
    {"CODE", 1, 1, Code},
};

} // namespace

// Hands out a view of the static table, so callers need not copy or free it.
std::span<const FunctionSpec> TextFunctions() { return kText; }

} // namespace wbs::calc
