/*
 * Converts text between UTF-8 and UTF-16, counts UTF-16 units, maps case and compares without
 * regard to case. Reading UTF-8 goes through NextCodePoint, which moves the caller's index
 * forward, and writing it goes through AppendUtf8. Case is mapped one UTF-16 unit at a time by
 * MapUnit, which has one body for Windows and one for other systems. The UTF-8 case functions
 * therefore convert to UTF-16, map, and convert back.
 */
#include "Server/Calc/UnicodeText.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>
#endif

namespace wbs::calc {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The next code point of a UTF-8 text; malformed bytes read as U+FFFD, one byte each.
char32_t NextCodePoint(std::string_view aText, std::size_t& anAt)
{
    // The caller must make sure that anAt is below the size. At least this one byte is consumed on
    // each call, so the callers' loops end.
    const auto lead = static_cast<unsigned char>(aText[anAt++]);
    if (lead < 0x80)
        return lead;
    int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
    // Leads from 0xF5 up were given extra = 2 by the line above, so they have to be refused here.
    // The -1 covers stray continuation bytes and the leads 0xC0 and 0xC1.
    if (extra < 0 || (lead >= 0xE0 && lead >= 0xF5))
        return kReplacement;
    // Keeps the payload bits of the lead: 5, 4 or 3 for one, two or three extra bytes. For E2 82
    // AC this gives 0x2, then 0x82, then 0x20AC.
    char32_t point = lead & (0x3F >> extra);
    const std::size_t start = anAt;
    for (int i = 0; i < extra; ++i) {
        if (anAt >= aText.size() || (static_cast<unsigned char>(aText[anAt]) & 0xC0) != 0x80) {
            // Going back to just after the lead lets the following bytes be read afresh. E2 82 41
            // yields U+FFFD, U+FFFD and then "A", so the "A" is not swallowed.
            anAt = start;
            return kReplacement;
        }
        point = point << 6 | (static_cast<unsigned char>(aText[anAt++]) & 0x3F);
    }
    // Two-byte forms need no test, since leads below 0xC2 are already refused. E0 80 80 would give
    // 0, and F4 90 80 80 would give 0x110000.
    const bool overlong = (extra == 2 && point < 0x800) || (extra == 3 && point < 0x10000);
    if (overlong || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        anAt = start;
        return kReplacement;
    }
    return point;
}

// Does not check for surrogates; Utf8FromUtf16 replaces lone halves before calling it.
void AppendUtf8(std::string& aText, char32_t aPoint)
{
    if (aPoint < 0x80) {
        aText += static_cast<char>(aPoint);
    } else if (aPoint < 0x800) {
        aText += static_cast<char>(0xC0 | aPoint >> 6);
        aText += static_cast<char>(0x80 | (aPoint & 0x3F));
    } else if (aPoint < 0x10000) {
        aText += static_cast<char>(0xE0 | aPoint >> 12);
        aText += static_cast<char>(0x80 | (aPoint >> 6 & 0x3F));
        aText += static_cast<char>(0x80 | (aPoint & 0x3F));
    } else {
        aText += static_cast<char>(0xF0 | aPoint >> 18);
        aText += static_cast<char>(0x80 | (aPoint >> 12 & 0x3F));
        aText += static_cast<char>(0x80 | (aPoint >> 6 & 0x3F));
        aText += static_cast<char>(0x80 | (aPoint & 0x3F));
    }
}

#ifdef _WIN32
// The system's own case mapping of the invariant locale, whatever locale the client runs in.
char16_t MapUnit(char16_t aUnit, bool anUpper)
{
    if (aUnit >= 0xD800 && aUnit <= 0xDFFF)
        return aUnit; // a surrogate half maps to itself
    const wchar_t unit = static_cast<wchar_t>(aUnit);
    wchar_t mapped = unit;
    // Room for one unit only: if the call fails, the unit stays as it is.
    if (LCMapStringW(LOCALE_INVARIANT, anUpper ? LCMAP_UPPERCASE : LCMAP_LOWERCASE, &unit, 1, &mapped, 1) != 1)
        return aUnit;
    return mapped >= 0xD800 && mapped <= 0xDFFF ? aUnit : static_cast<char16_t>(mapped);
}
#else
// The C library's UTF-8 character tables, whatever locale the client's process runs in.
locale_t Utf8Locale()
{
    // Made once, on first use, and kept for the life of the process. It is null if neither locale
    // can be made, and MapUnit then maps ASCII only.
    static const locale_t locale = [] {
        locale_t made = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return made ? made : ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

char16_t MapUnit(char16_t aUnit, bool anUpper)
{
    // ASCII is mapped by arithmetic, so it needs no locale.
    if (aUnit < 0x80) {
        if (anUpper && aUnit >= 'a' && aUnit <= 'z')
            return static_cast<char16_t>(aUnit - 32);
        if (!anUpper && aUnit >= 'A' && aUnit <= 'Z')
            return static_cast<char16_t>(aUnit + 32);
        return aUnit;
    }
    if (aUnit >= 0xD800 && aUnit <= 0xDFFF)
        return aUnit; // a surrogate half maps to itself
    const locale_t locale = Utf8Locale();
    if (!locale)
        return aUnit;
    const wint_t mapped = anUpper ? ::towupper_l(aUnit, locale) : ::towlower_l(aUnit, locale);
    // A result that does not fit one non-surrogate unit is dropped in favour of the original,
    // which keeps one unit in, one unit out.
    return mapped < 0x10000 && (mapped < 0xD800 || mapped > 0xDFFF) ? static_cast<char16_t>(mapped) : aUnit;
}

#endif

// The result has as many units as aText, so positions found in one hold in the other. Characters
// beyond U+FFFF keep their case, as their halves map to themselves.
std::u16string Mapped(std::u16string_view aText, bool anUpper)
{
    std::u16string result(aText);
    for (char16_t& unit : result)
        unit = MapUnit(unit, anUpper);
    return result;
}

} // namespace

std::u16string Utf16FromUtf8(std::string_view aText)
{
    std::u16string result;
    // Enough for the whole result: no sequence gives more units than it has bytes.
    result.reserve(aText.size());
    for (std::size_t at = 0; at < aText.size();) {
        const char32_t point = NextCodePoint(aText, at);
        if (point < 0x10000) {
            result += static_cast<char16_t>(point);
        } else {
            // U+1F600 leaves 0xF600 after the subtraction; its upper bits give 0xD83D and its
            // lower ten give 0xDE00.
            result += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
            result += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        }
    }
    return result;
}

std::string Utf8FromUtf16(std::u16string_view aText)
{
    std::string result;
    result.reserve(aText.size());
    for (std::size_t at = 0; at < aText.size(); ++at) {
        const char16_t unit = aText[at];
        if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < aText.size() && aText[at + 1] >= 0xDC00 &&
            aText[at + 1] <= 0xDFFF) {
            AppendUtf8(result, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (aText[at + 1] - 0xDC00));
            ++at;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(result, kReplacement); // a half left alone by LEFT or MID
        } else {
            AppendUtf8(result, unit);
        }
    }
    return result;
}

std::size_t Utf16Length(std::string_view aText)
{
    std::size_t length = 0;
    for (std::size_t at = 0; at < aText.size();)
        length += NextCodePoint(aText, at) < 0x10000 ? 1 : 2;
    return length;
}

std::u16string UpperCase(std::u16string_view aText) { return Mapped(aText, true); }
std::u16string LowerCase(std::u16string_view aText) { return Mapped(aText, false); }
// Malformed bytes come back as U+FFFD, and the byte length may change.
std::string UpperCase(std::string_view aText) { return Utf8FromUtf16(UpperCase(Utf16FromUtf8(aText))); }
std::string LowerCase(std::string_view aText) { return Utf8FromUtf16(LowerCase(Utf16FromUtf8(aText))); }
char16_t LowerCaseUnit(char16_t aUnit) { return MapUnit(aUnit, false); }

// Orders by lower-cased code point, so "_" (0x5F) comes before "Z", which is compared as "z"
// (0x7A).
int CompareIgnoringCase(std::string_view aLeft, std::string_view aRight)
{
    std::size_t left = 0;
    std::size_t right = 0;
    while (left < aLeft.size() && right < aRight.size()) {
        const char32_t a = NextCodePoint(aLeft, left);
        const char32_t b = NextCodePoint(aRight, right);
        const char32_t foldedA = a < 0x10000 ? MapUnit(static_cast<char16_t>(a), false) : a;
        const char32_t foldedB = b < 0x10000 ? MapUnit(static_cast<char16_t>(b), false) : b;
        if (foldedA != foldedB)
            return foldedA < foldedB ? -1 : 1;
    }
    // One text is a prefix of the other here, and the longer one sorts last.
    if (left < aLeft.size())
        return 1;
    return right < aRight.size() ? -1 : 0;
}

bool EqualIgnoringCase(std::string_view aLeft, std::string_view aRight)
{
    return CompareIgnoringCase(aLeft, aRight) == 0;
}

} // namespace wbs::calc
