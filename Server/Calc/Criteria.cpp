/*
 * Parses a criterion once into a comparison, a kind and one typed operand, so that testing many
 * cells needs no further parsing. The constructor takes typed values as they are, and for text
 * strips a comparison prefix and then tries number, boolean and error before settling on text.
 * Matches switches on that kind: a value of the same type is ordered against the operand and
 * judged by Compare, while text with wildcards goes to WildcardMatch instead. Both sides of a text
 * comparison are lower-cased first.
 */
#include "Server/Calc/Criteria.h"

#include "Server/Calc/Coercion.h"
#include "Server/Calc/Operators.h"
#include "Server/Calc/UnicodeText.h"
#include "Server/Workbook/CellInput.h"

namespace wbs::calc {

// On a mismatch the last star takes one more character and matching resumes just after it. With
// "abcbd" and "a*bd", the star first takes nothing, "b" matches but "d" fails on "c"; it then
// takes "b", then "bc", and the remaining "bd" matches.
bool WildcardMatch(std::u16string_view aText, std::u16string_view aPattern)
{
    // Greedy with one back-tracking point, the last star: linear for texts without stars.
    std::size_t text = 0;
    std::size_t pattern = 0;
    std::size_t starPattern = std::u16string_view::npos;
    std::size_t starText = 0;
    while (text < aText.size()) {
        if (pattern < aPattern.size() && aPattern[pattern] == u'*') {
            starPattern = ++pattern;
            starText = text;
            continue;
        }
        if (pattern < aPattern.size()) {
            // A tilde escapes only a following star, question mark or tilde; before anything else,
            // or at the end, it stands for itself.
            const bool escaped =
                aPattern[pattern] == u'~' && pattern + 1 < aPattern.size() &&
                (aPattern[pattern + 1] == u'*' || aPattern[pattern + 1] == u'?' || aPattern[pattern + 1] == u'~');
            const char16_t wanted = escaped ? aPattern[pattern + 1] : aPattern[pattern];
            if ((!escaped && wanted == u'?') || wanted == aText[text]) {
                pattern += escaped ? 2 : 1;
                ++text;
                continue;
            }
        }
        if (starPattern == std::u16string_view::npos)
            return false;
        pattern = starPattern;
        text = ++starText;
    }
    // The text is used up, so only stars, which can match nothing, may remain in the pattern.
    while (pattern < aPattern.size() && aPattern[pattern] == u'*')
        ++pattern;
    return pattern == aPattern.size();
}

Criterion::Criterion(const CellValue& aCriterion)
{
    switch (aCriterion.index()) {
    case 1:
        mKind = Kind::Number;
        mNumber = std::get<double>(aCriterion);
        return;
    case 3:
        mKind = Kind::Boolean;
        mFlag = std::get<bool>(aCriterion);
        return;
    case 4:
        mKind = Kind::Error;
        mError = std::get<CellError>(aCriterion);
        return;
    case 0:
        mKind = Kind::Number;
        mNumber = 0;
        return; // an empty cell as the criterion means 0
    default: break;
    }
    std::string_view text = std::get<std::string>(aCriterion);
    // The two-character prefixes must come first: otherwise ">=5" would be read as ">" with "=5"
    // left over.
    static constexpr std::pair<std::string_view, Comparison> kPrefixes[] = {
        {"<=", Comparison::LessEqual}, {">=", Comparison::GreaterEqual}, {"<>", Comparison::NotEqual},
        {"<", Comparison::Less},       {">", Comparison::Greater},       {"=", Comparison::Equal}};
    for (const auto& [prefix, comparison] : kPrefixes)
        if (text.starts_with(prefix)) {
            mComparison = comparison;
            text.remove_prefix(prefix.size());
            break;
        }
    if (text.empty()) {
        mKind = Kind::Empty;
        return;
    }
    // Text that reads as a number becomes a number criterion, so "=5" accepts the number 5 and not
    // the text "5".
    if (const auto number = NumberFromText(text)) {
        mKind = Kind::Number;
        mNumber = *number;
    } else if (EqualIgnoringCase(text, "TRUE") || EqualIgnoringCase(text, "FALSE")) {
        mKind = Kind::Boolean;
        mFlag = EqualIgnoringCase(text, "TRUE");
    } else if (const auto error = ParseErrorLiteral(text)) {
        mKind = Kind::Error;
        mError = *error;
    } else {
        mKind = Kind::Text;
        mText = LowerCase(Utf16FromUtf8(text));
        // A tilde alone also turns on the matcher, since only the matcher removes escapes: "a~*"
        // has to match the text "a*". With an ordering such as "<", these characters are compared
        // literally.
        mWildcards = (mComparison == Comparison::Equal || mComparison == Comparison::NotEqual) &&
                     mText.find_first_of(u"*?~") != std::u16string::npos;
    }
}

// anOrder is negative, zero or positive as the cell's value lies below, at or above the criterion:
// 7 against ">=5" arrives as 1 and holds.
bool Criterion::Compare(int anOrder) const
{
    switch (mComparison) {
    case Comparison::Equal: return anOrder == 0;
    case Comparison::NotEqual: return anOrder != 0;
    case Comparison::Less: return anOrder < 0;
    case Comparison::LessEqual: return anOrder <= 0;
    case Comparison::Greater: return anOrder > 0;
    case Comparison::GreaterEqual: return anOrder >= 0;
    }
    return false;
}

bool Criterion::Matches(const CellView& aValue) const
{
    const bool notEqual = mComparison == Comparison::NotEqual;
    switch (mKind) {
    case Kind::Empty:
        // "" and "=" match empty cells (and empty texts); "<>" every cell holding something.
        if (const std::string_view* text = std::get_if<std::string_view>(&aValue); text && text->empty())
            return !notEqual;
        // Comparing with notEqual inverts the test for "<>": an empty cell gives true != true, so
        // no match, and the number 3 gives false != true, a match.
        return std::holds_alternative<std::monostate>(aValue) != notEqual;
    case Kind::Number:
        // Equality is decided by NumbersEqual before "<" is tried, so numbers it treats as equal
        // satisfy "<=" and ">=" but not "<" or ">".
        if (const double* number = std::get_if<double>(&aValue))
            return Compare(NumbersEqual(*number, mNumber) ? 0 : *number < mNumber ? -1 : 1);
        // A value of another type has no order against the criterion, so it meets "<>" alone. Thus
        // "<>5" accepts text and empty cells, which makes MatchesEmpty true for it.
        return notEqual;
    case Kind::Boolean:
        if (const bool* flag = std::get_if<bool>(&aValue))
            return Compare(static_cast<int>(*flag) - static_cast<int>(mFlag));
        return notEqual;
    case Kind::Error:
        if (const CellError* error = std::get_if<CellError>(&aValue))
            return (*error == mError) != notEqual;
        return notEqual;
    case Kind::Text: {
        const std::string_view* text = std::get_if<std::string_view>(&aValue);
        if (!text)
            return notEqual;
        const std::u16string lower = LowerCase(Utf16FromUtf8(*text));
        if (mWildcards)
            return WildcardMatch(lower, mText) != notEqual;
        return Compare(lower.compare(mText) < 0 ? -1 : lower == mText ? 0 : 1);
    }
    }
    return false;
}

} // namespace wbs::calc
