/*
 * Turns the VARIANTs of late-bound calls into doubles, longs, Booleans and text. ValueOf has to
 * run first on an argument: the As functions switch on the plain vt, and a value still marked
 * VT_BYREF does not convert. AsLong, AsBool and AsText settle the forms peculiar to them and leave
 * the rest to AsDouble. An object is replaced by its default value and converted again, one level
 * deep. Text becomes a number by way of UTF-8, tried first as a &H or &O pattern and then as a
 * decimal number.
 */
#include "Server/Com/VariantCoercion.h"

#include "Server/Com/WideText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace wbs::com {
namespace {

template <class T>
bool CopyReferenced(const T* aPointer, T& aTarget) noexcept
{
    if (aPointer == nullptr)
        return false;
    aTarget = *aPointer;
    return true;
}

// aValue.vt must already hold the kind without VT_BYREF, since it selects both the pointer to read
// and the field to fill. Strings and interfaces are copied as bare pointers, with no new string
// and no AddRef, so aValue must not be cleared. A null pointer or a kind not listed gives false.
bool ReadReference(const VARIANT& aReference, VARIANT& aValue) noexcept
{
    switch (aValue.vt) {
    case VT_UI1: return CopyReferenced(aReference.pbVal, aValue.bVal);
    case VT_I1: return CopyReferenced(aReference.pcVal, aValue.cVal);
    case VT_I2: return CopyReferenced(aReference.piVal, aValue.iVal);
    case VT_UI2: return CopyReferenced(aReference.puiVal, aValue.uiVal);
    case VT_I4: return CopyReferenced(aReference.plVal, aValue.lVal);
    case VT_UI4: return CopyReferenced(aReference.pulVal, aValue.ulVal);
    case VT_INT: return CopyReferenced(aReference.pintVal, aValue.intVal);
    case VT_UINT: return CopyReferenced(aReference.puintVal, aValue.uintVal);
    case VT_I8: return CopyReferenced(aReference.pllVal, aValue.llVal);
    case VT_UI8: return CopyReferenced(aReference.pullVal, aValue.ullVal);
    case VT_R4: return CopyReferenced(aReference.pfltVal, aValue.fltVal);
    case VT_R8: return CopyReferenced(aReference.pdblVal, aValue.dblVal);
    case VT_CY: return CopyReferenced(aReference.pcyVal, aValue.cyVal);
    case VT_DATE: return CopyReferenced(aReference.pdate, aValue.date);
    case VT_BOOL: return CopyReferenced(aReference.pboolVal, aValue.boolVal);
    case VT_ERROR: return CopyReferenced(aReference.pscode, aValue.scode);
    case VT_BSTR: return CopyReferenced(aReference.pbstrVal, aValue.bstrVal);
    case VT_DISPATCH: return CopyReferenced(aReference.ppdispVal, aValue.pdispVal);
    case VT_UNKNOWN: return CopyReferenced(aReference.ppunkVal, aValue.punkVal);
    case VT_DECIMAL:
        if (aReference.pdecVal == nullptr)
            return false;
        aValue.decVal = *aReference.pdecVal;
        aValue.vt = VT_DECIMAL; // the DECIMAL overlays vt
        return true;
    default: return false;
    }
}

// The white space a number may have around it: ASCII's, and the no-break space.
std::string_view Trimmed(std::string_view aText) noexcept
{
    // Answers the width in bytes of the white space at one end, 0 when there is none, which ends
    // the loops below. The empty test has to come first because front() and back() need a
    // character.
    const auto isSpace = [](std::string_view aRest, bool aFront) -> std::size_t {
        if (aRest.empty())
            return 0;
        const char c = aFront ? aRest.front() : aRest.back();
        if (c == ' ' || (c >= '\t' && c <= '\r'))
            return 1;
        constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
        // Both bytes must match: "à" is C3 A0 in UTF-8, and testing the last byte alone would cut
        // it in half.
        return (aFront ? aRest.starts_with(kNoBreakSpace) : aRest.ends_with(kNoBreakSpace)) ? 2 : 0;
    };
    for (std::size_t width = isSpace(aText, true); width != 0; width = isSpace(aText, true))
        aText.remove_prefix(width);
    for (std::size_t width = isSpace(aText, false); width != 0; width = isSpace(aText, false))
        aText.remove_suffix(width);
    return aText;
}

// Trims again after a match, so that "- 5" and "( 5 )" leave a bare "5" for the next step. Without
// a match aText stays as it was, which lets the caller try one mark after another.
bool TakePrefix(std::string_view& aText, std::string_view aPrefix) noexcept
{
    if (!aText.starts_with(aPrefix))
        return false;
    aText.remove_prefix(aPrefix.size());
    aText = Trimmed(aText);
    return true;
}

bool TakeSuffix(std::string_view& aText, std::string_view aSuffix) noexcept
{
    if (!aText.ends_with(aSuffix))
        return false;
    aText.remove_suffix(aSuffix.size());
    aText = Trimmed(aText);
    return true;
}

// "&H1F" and "&O17": a 32-bit pattern, read as a signed number as the invariant locale's text
// conversions read it (&H80000000 is -2147483648); nothing for more than 32 bits.
std::optional<std::int32_t> HexOrOctalFromText(std::string_view aText) noexcept
{
    // The prefix and at least one digit; the length test also makes the reads of aText[0] and
    // aText[1] valid.
    if (aText.size() < 3 || aText[0] != '&')
        return std::nullopt;
    const char base = static_cast<char>(std::toupper(static_cast<unsigned char>(aText[1])));
    if (base != 'H' && base != 'O')
        return std::nullopt;
    std::uint32_t pattern = 0;
    const auto [stop, error] =
        std::from_chars(aText.data() + 2, aText.data() + aText.size(), pattern, base == 'H' ? 16 : 8);
    // All of the text must be digits of the base: "&O18" stops at the 8 and is refused, and
    // "&H100000000" needs 33 bits and reports an error.
    if (error != std::errc{} || stop != aText.data() + aText.size())
        return std::nullopt;
    return static_cast<std::int32_t>(pattern);
}

// A decimal number as VariantChangeTypeEx reads it for the invariant locale: white space around
// it; a sign before or after it, or parentheses, for a negative number; the currency sign "¤";
// ',' between digits to group them, '.' for the decimal point, an exponent. "1,000" is 1000,
// "(5)" and "5-" are -5, "1e-400" is 0; "$5", "5%", "1 000" and "1e400" are no numbers.
std::optional<double> DecimalFromText(std::string_view aText) noexcept
{
    constexpr std::string_view kCurrency = "\xC2\xA4";
    std::string_view text = Trimmed(aText);
    bool negative = false;
    bool signed_ = false;
    bool parenthesised = false;
    bool currency = false;
    // Takes the leading marks in whatever order they come, each kind at most once, until a pass
    // takes nothing. "-¤5" and "¤-5" both leave "5"; in "--5" the second sign stays and fails the
    // digit scan.
    for (bool taken = true; taken;) {
        taken = false;
        if (!signed_ && TakePrefix(text, "-")) {
            negative = signed_ = taken = true;
        } else if (!signed_ && TakePrefix(text, "+")) {
            signed_ = taken = true;
        } else if (!parenthesised && TakePrefix(text, "(")) {
            parenthesised = taken = true;
        } else if (!currency && TakePrefix(text, kCurrency)) {
            currency = taken = true;
        }
    }
    if (parenthesised && !TakeSuffix(text, ")"))
        return std::nullopt;
    if (!currency)
        TakeSuffix(text, kCurrency);
    // A trailing sign counts only when nothing in front has settled the sign: "-5-" keeps its last
    // "-" and is refused further down.
    if (!signed_ && !parenthesised) {
        if (TakeSuffix(text, "-"))
            negative = true;
        else
            TakeSuffix(text, "+");
    }
    // The two marks do not cancel each other: "-(5)" is -5.
    negative = negative || parenthesised;
    // The digits, with the group separators left out.
    std::string digits;
    bool seenDigit = false;
    std::size_t at = 0;
    // Group lengths are not checked, so "1,2,3" reads as 123, but a comma before the first digit
    // ends the scan. A second "." ends it too, and the unread rest then makes "1.2.3" no number.
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
            seenDigit = true;
        } else if (c == ',' && seenDigit) {
            continue;
        } else if (c == '.' && digits.find('.') == std::string::npos) {
            digits += c;
        } else {
            break;
        }
    }
    // Refuses text with no digit at all, such as "", "." or "-".
    if (!seenDigit)
        return std::nullopt;
    int exponentSign = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponentAt = at + 1;
        if (exponentAt < text.size() && (text[exponentAt] == '+' || text[exponentAt] == '-'))
            ++exponentAt;
        const std::string_view exponent = text.substr(exponentAt);
        if (exponent.empty() || exponent.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        exponentSign = text[at + 1] == '-' ? -1 : 1;
        // The exponent is copied with its "e" and sign, so from_chars sees the whole number:
        // "1,5e-3" becomes "15e-3".
        digits += text.substr(at);
        at = text.size();
    }
    // Whatever the scan could not use is still there, as the "%" of "5%" or the " 000" of "1 000".
    if (at != text.size())
        return std::nullopt;
    double number = 0;
    // from_chars does not depend on the C locale, so "." is the decimal point everywhere. The
    // digits carry no sign; it is applied at the end.
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (stop != digits.data() + digits.size())
        return std::nullopt;
    // from_chars reports too large and too small with the same code and leaves number unset, so
    // the exponent's sign chooses: "1e400" is refused, "1e-400" becomes 0.
    if (error == std::errc::result_out_of_range) {
        if (exponentSign >= 0)
            return std::nullopt; // too large: an overflow
        number = 0;              // too small to tell from zero
    } else if (error != std::errc{}) {
        return std::nullopt;
    }
    return negative ? -number : number;
}

std::optional<double> NumberFromText(std::string_view aText) noexcept
{
    const std::string_view text = Trimmed(aText);
    if (const std::optional<std::int32_t> pattern = HexOrOctalFromText(text))
        return static_cast<double>(*pattern);
    return DecimalFromText(text);
}

// The integer kinds' own digits: a 64-bit value shown through a double would lose some.
std::optional<std::string> IntegerText(const VARIANT& aValue)
{
    switch (aValue.vt) {
    case VT_UI1: return std::to_string(aValue.bVal);
    case VT_I1: return std::to_string(static_cast<int>(aValue.cVal));
    case VT_I2: return std::to_string(aValue.iVal);
    case VT_UI2: return std::to_string(aValue.uiVal);
    case VT_I4: return std::to_string(aValue.lVal);
    case VT_UI4: return std::to_string(aValue.ulVal);
    case VT_INT: return std::to_string(aValue.intVal);
    case VT_UINT: return std::to_string(aValue.uintVal);
    case VT_I8: return std::to_string(aValue.llVal);
    case VT_UI8: return std::to_string(aValue.ullVal);
    case VT_BOOL: return std::to_string(aValue.boolVal); // -1 for VARIANT_TRUE
    default: return std::nullopt;
    }
}

// The general format with aDigits significant digits, "E" for an exponent, never "-0", whatever
// the process's C locale says the decimal point is.
std::string GeneralText(double aNumber, int aDigits)
{
    // Catches -0.0 as well, since it compares equal to 0; to_chars would write it as "-0".
    if (aNumber == 0)
        return "0";
    char buffer[40];
    // The callers ask for 7 and 15 digits, which need at most 22 characters, as in
    // "-1.23456789012345e-308"; result.ec is not looked at, so a much larger aDigits needs a
    // larger buffer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, aNumber, std::chars_format::general, aDigits);
    std::string text(buffer, result.ptr);
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

bool EqualsIgnoringCase(std::string_view aText, std::string_view aWord) noexcept
{
    if (aText.size() != aWord.size())
        return false;
    for (std::size_t index = 0; index < aText.size(); ++index)
        if (std::tolower(static_cast<unsigned char>(aText[index])) !=
            std::tolower(static_cast<unsigned char>(aWord[index])))
            return false;
    return true;
}

// The integer is Hi32 * 2^64 + Lo64, and scale counts its decimal places: Lo64 12345 with scale 2
// is 123.45. An integer of more than 53 bits is rounded to a double.
double DecimalValue(const DECIMAL& aDecimal) noexcept
{
    double value = static_cast<double>(aDecimal.Hi32) * 18446744073709551616.0 + static_cast<double>(aDecimal.Lo64);
    value /= std::pow(10.0, aDecimal.scale);
    return (aDecimal.sign & DECIMAL_NEG) != 0 ? -value : value;
}

// A conversion of an object's default value; an object whose default is an object converts to nothing.
template <class Convert>
auto FromDefaultValue(const VARIANT& anObject, Convert aConvert) -> decltype(aConvert(anObject))
{
    // The local keeps the default value alive while aConvert reads it. DefaultValueOf never
    // answers an object, so the conversion that aConvert starts cannot come back here a second
    // time.
    const std::optional<quillmark::ole::UniqueVariant> value = DefaultValueOf(anObject);
    if (!value)
        return std::nullopt;
    return aConvert(*value->Get());
}

// The civil date of a day count from 1 March of year 0 (Howard Hinnant's days-to-civil).
void CivilDate(std::int64_t aDays, std::int64_t& aYear, unsigned& aMonth, unsigned& aDay)
{
    // An era is 400 years, or 146097 days. Division truncates towards zero, so negative counts are
    // shifted first to round down: day -1 belongs to era -1, not 0.
    const std::int64_t era = (aDays >= 0 ? aDays : aDays - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(aDays - era * 146097);
    // Takes out the leap days so that each year counts 365. Day 693901 is day 109513 of era 4:
    // (109513 - 75 + 2 - 0) / 365 gives year 299.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Years start on 1 March, which puts the leap day last and lets one formula give the month, 0
    // for March to 11 for February. Day 306 of the year gives 10, so the date is day 1 of month 1.
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    aDay = dayOfYear - (153 * shifted + 2) / 5 + 1;
    aMonth = shifted < 10 ? shifted + 3 : shifted - 9;
    // January and February belong to the next civil year: 299 + 4 * 400 + 1 is 1900.
    aYear = static_cast<std::int64_t>(yearOfEra) + era * 400 + (aMonth <= 2 ? 1 : 0);
}

} // namespace

std::optional<quillmark::ole::UniqueVariant> DefaultValueOf(const VARIANT& anObject)
{
    if (anObject.vt != VT_DISPATCH || anObject.pdispVal == nullptr)
        return std::nullopt;
    // The default member is asked for without arguments, so one that requires a parameter can fail
    // the call, and the object then has no value here.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    quillmark::ole::UniqueVariant value;
    if (FAILED(anObject.pdispVal->Invoke(DISPID_VALUE, IID_NULL, LOCALE_SYSTEM_DEFAULT,
                                         DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none, value.ReleaseAndGetAddressOf(),
                                         nullptr, nullptr)))
        return std::nullopt;
    if (value->vt == VT_DISPATCH || value->vt == VT_UNKNOWN)
        return std::nullopt;
    return value;
}

// The result is a shallow copy to be read while the argument lives and never cleared, because it
// shares the caller's strings, arrays and interfaces.
std::optional<VARIANT> ValueOf(const VARIANT& anArgument) noexcept
{
    if ((anArgument.vt & VT_BYREF) == 0)
        return anArgument;
    if ((anArgument.vt & VT_ARRAY) != 0) {
        if (anArgument.pparray == nullptr)
            return std::nullopt;
        VARIANT array;
        VariantInit(&array);
        // Only the reference bit goes; the array bit and element type stay, so VT_BYREF | VT_ARRAY
        // | VT_R8 becomes VT_ARRAY | VT_R8.
        array.vt = static_cast<VARTYPE>(anArgument.vt & ~VT_BYREF);
        array.parray = *anArgument.pparray;
        return array;
    }
    if (anArgument.vt == (VT_BYREF | VT_VARIANT)) {
        // A reference to a VARIANT may itself hold a reference; one more level is all COM allows.
        if (anArgument.pvarVal == nullptr || anArgument.pvarVal->vt == (VT_BYREF | VT_VARIANT))
            return std::nullopt;
        // Goes one level deeper at most: the inner value may be a VT_BYREF | VT_I4, say, but a
        // second reference to a VARIANT was refused above.
        return ValueOf(*anArgument.pvarVal);
    }
    VARIANT value;
    VariantInit(&value);
    // Has to be set before ReadReference, which chooses by it.
    value.vt = static_cast<VARTYPE>(anArgument.vt & ~VT_BYREF);
    if (!ReadReference(anArgument, value))
        return std::nullopt;
    return value;
}

// To be asked before converting: the As functions answer std::nullopt for a left-out argument just
// as they do for a mismatch.
bool IsMissing(const VARIANT& aValue) noexcept { return aValue.vt == VT_ERROR && aValue.scode == DISP_E_PARAMNOTFOUND; }

std::optional<double> AsDouble(const VARIANT& aValue)
{
    switch (aValue.vt) {
    case VT_EMPTY: return 0.0;
    case VT_UI1: return aValue.bVal;
    case VT_I1: return aValue.cVal;
    case VT_I2: return aValue.iVal;
    case VT_UI2: return aValue.uiVal;
    case VT_I4: return aValue.lVal;
    case VT_UI4: return aValue.ulVal;
    case VT_INT: return aValue.intVal;
    case VT_UINT: return aValue.uintVal;
    case VT_I8: return static_cast<double>(aValue.llVal);
    case VT_UI8: return static_cast<double>(aValue.ullVal);
    case VT_R4: return std::isfinite(aValue.fltVal) ? std::optional<double>(aValue.fltVal) : std::nullopt;
    case VT_R8: return std::isfinite(aValue.dblVal) ? std::optional<double>(aValue.dblVal) : std::nullopt;
    // A currency is an integer count of ten-thousandths: 12345 is 1.2345.
    case VT_CY: return static_cast<double>(aValue.cyVal.int64) / 10000.0;
    case VT_DATE: return std::isfinite(aValue.date) ? std::optional<double>(aValue.date) : std::nullopt;
    // The Boolean's own 16 bits: VARIANT_TRUE is -1, and a client's 1 stays 1.
    case VT_BOOL: return aValue.boolVal;
    case VT_DECIMAL: return DecimalValue(aValue.decVal);
    case VT_BSTR: return NumberFromText(Utf8FromBstr(aValue.bstrVal));
    case VT_DISPATCH: return FromDefaultValue(aValue, [](const VARIANT& aDefault) { return AsDouble(aDefault); });
    // VT_NULL, VT_ERROR, arrays and values still by reference end here.
    default: return std::nullopt;
    }
}

std::optional<LONG> AsLong(const VARIANT& aValue)
{
    // A hexadecimal or octal text is a 32-bit pattern: &HFFFFFFFF is -1.
    if (aValue.vt == VT_BSTR)
        if (const std::optional<std::int32_t> pattern = HexOrOctalFromText(Trimmed(Utf8FromBstr(aValue.bstrVal))))
            return *pattern;
    const std::optional<double> number = AsDouble(aValue);
    if (!number)
        return std::nullopt;
    const double rounded = std::nearbyint(*number); // the default rounding mode: half to even
    // The range is tested after rounding, and before the cast, which is undefined outside it:
    // 2147483647.4 rounds down and passes, 2147483647.5 rounds to 2147483648 and is refused.
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return std::nullopt;
    return static_cast<LONG>(rounded);
}

std::optional<bool> AsBool(const VARIANT& aValue)
{
    if (aValue.vt == VT_DISPATCH)
        return FromDefaultValue(aValue, [](const VARIANT& aDefault) { return AsBool(aDefault); });
    if (aValue.vt == VT_BOOL)
        return aValue.boolVal != VARIANT_FALSE;
    if (aValue.vt == VT_BSTR) {
        // The words as they are (" true " is no Boolean), in any case; the literal forms in capitals.
        const std::string text = Utf8FromBstr(aValue.bstrVal);
        if (EqualsIgnoringCase(text, "true") || text == "#TRUE#")
            return true;
        if (EqualsIgnoringCase(text, "false") || text == "#FALSE#")
            return false;
    }
    // Other texts and kinds count as numbers, true unless zero: "0.5" is true, an empty VARIANT is
    // false, and "yes" converts to nothing.
    const std::optional<double> number = AsDouble(aValue);
    if (!number)
        return std::nullopt;
    return *number != 0;
}

std::optional<std::string> AsText(const VARIANT& aValue)
{
    switch (aValue.vt) {
    case VT_BSTR: return Utf8FromBstr(aValue.bstrVal);
    case VT_EMPTY: return std::string();
    // Seven digits are what a float holds; fifteen would show 0.1f as 0.100000001490116.
    case VT_R4:
        return std::isfinite(aValue.fltVal) ? std::optional<std::string>(GeneralText(aValue.fltVal, 7)) : std::nullopt;
    case VT_DATE: return DateText(aValue.date);
    case VT_DISPATCH: return FromDefaultValue(aValue, [](const VARIANT& aDefault) { return AsText(aDefault); });
    default: break;
    }
    // Has to come before AsDouble: 9007199254740993 keeps its digits here, where NumberText would
    // give "9.00719925474099E+15".
    if (std::optional<std::string> digits = IntegerText(aValue))
        return digits;
    const std::optional<double> number = AsDouble(aValue);
    if (!number)
        return std::nullopt;
    return NumberText(*number);
}

std::string NumberText(double aNumber) { return GeneralText(aNumber, 15); }

std::optional<std::string> DateText(double aDate)
{
    // Day 0 is 30 December 1899; the time is the fraction's distance from midnight either way.
    if (!std::isfinite(aDate) || aDate < -657434.0 || aDate >= 2958466.0)
        return std::nullopt;
    // The whole part alone picks the day, and the fraction counts forward from its midnight even
    // below zero: -1.25 is day -1 with 21600 seconds, "12/29/1899 06:00:00".
    const double wholeDays = std::trunc(aDate);
    auto seconds = static_cast<std::int64_t>(std::llround(std::fabs(aDate - wholeDays) * 86400.0));
    std::int64_t days = static_cast<std::int64_t>(wholeDays);
    if (seconds >= 86400) { // rounded up to the next midnight
        seconds -= 86400;
        days += aDate < 0 ? -1 : 1;
    }
    // The invariant locale's forms: MM/dd/yyyy and HH:mm:ss.
    char buffer[64];
    std::string text;
    // Day 0 stands for a time without a date: 0.5 is "12:00:00", while 2.5 is "01/01/1900
    // 12:00:00".
    if (days != 0) {
        std::int64_t year = 0;
        unsigned month = 0;
        unsigned day = 0;
        CivilDate(days + 693899, year, month, day); // 30 December 1899 from 1 March of year 0
        std::snprintf(buffer, sizeof buffer, "%02u/%02u/%lld", month, day, static_cast<long long>(year));
        text = buffer;
    }
    // Midnight is left out after a date but written when there is no date, so 0 gives "00:00:00"
    // and not an empty text.
    if (seconds != 0 || days == 0) {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
        text += (text.empty() ? "" : " ") + std::string(buffer);
    }
    return text;
}

} // namespace wbs::com
