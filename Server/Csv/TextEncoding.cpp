/*
 * Converts between file bytes and the UTF-8 used inside the program, with single code points as
 * the common step. DecodeText picks the source encoding from a byte order mark, then from whether
 * the bytes are valid UTF-8, and falls back to code page 1252. EncodeText goes the other way,
 * writing the mark that DecodeText recognizes for UTF-8 and UTF-16. What cannot be represented is
 * replaced instead of reported, so neither direction signals an error for bad text.
 */
#include "Server/Csv/TextEncoding.h"

#include <array>
#include <cstdint>

namespace wbs::csv {
namespace {

// Stands in for malformed input, and in the table below marks the bytes that have no character.
constexpr char32_t kReplacement = 0xFFFD;

// Code page 1252's characters 0x80 to 0x9F; the rest of its upper half is Latin-1.
constexpr std::array<char16_t, 32> kWindows1252High{0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                                    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Does not check aCode, so callers replace lone surrogates first. U+20AC takes the three-byte
// branch and gives E2 82 AC.
void AppendUtf8(std::string& anOut, char32_t aCode)
{
    if (aCode < 0x80) {
        anOut.push_back(static_cast<char>(aCode));
    } else if (aCode < 0x800) {
        anOut.push_back(static_cast<char>(0xC0 | (aCode >> 6)));
        anOut.push_back(static_cast<char>(0x80 | (aCode & 0x3F)));
    } else if (aCode < 0x10000) {
        anOut.push_back(static_cast<char>(0xE0 | (aCode >> 12)));
        anOut.push_back(static_cast<char>(0x80 | ((aCode >> 6) & 0x3F)));
        anOut.push_back(static_cast<char>(0x80 | (aCode & 0x3F)));
    } else {
        anOut.push_back(static_cast<char>(0xF0 | (aCode >> 18)));
        anOut.push_back(static_cast<char>(0x80 | ((aCode >> 12) & 0x3F)));
        anOut.push_back(static_cast<char>(0x80 | ((aCode >> 6) & 0x3F)));
        anOut.push_back(static_cast<char>(0x80 | (aCode & 0x3F)));
    }
}

// The code point starting at anAt, and its length; nothing for a malformed or overlong sequence.
bool NextUtf8(std::string_view aText, std::size_t anAt, char32_t& aCode, std::size_t& aLength)
{
    const auto lead = static_cast<unsigned char>(aText[anAt]);
    if (lead < 0x80) {
        aCode = lead;
        aLength = 1;
        return true;
    }
    std::size_t length = 0;
    char32_t code = 0;
    // The smallest code point that needs this length. C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return false;
    }
    if (anAt + length > aText.size())
        return false;
    for (std::size_t index = 1; index < length; ++index) {
        const auto next = static_cast<unsigned char>(aText[anAt + index]);
        if ((next & 0xC0) != 0x80)
            return false;
        code = (code << 6) | (next & 0x3F);
    }
    // Also refuses surrogates, which belong to UTF-16 alone, and values past the last code point,
    // such as F4 90 80 80 (0x110000). The outputs are written after this check, so a failure
    // leaves them unchanged.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    aCode = code;
    aLength = length;
    return true;
}

bool IsValidUtf8(std::string_view aText)
{
    char32_t code = 0;
    std::size_t length = 0;
    for (std::size_t at = 0; at < aText.size(); at += length)
        if (!NextUtf8(aText, at, code, length))
            return false;
    return true;
}

std::string FromWindows1252(std::string_view aBytes)
{
    std::string text;
    text.reserve(aBytes.size() + aBytes.size() / 8);
    for (const char byte : aBytes) {
        const auto code = static_cast<unsigned char>(byte);
        // Outside 0x80 to 0x9F the byte value is the code point itself.
        AppendUtf8(text, code >= 0x80 && code < 0xA0 ? kWindows1252High[code - 0x80] : char32_t{code});
    }
    return text;
}

std::string FromUtf16(std::string_view aBytes, bool aLittleEndian)
{
    std::string text;
    text.reserve(aBytes.size());
    const auto unitAt = [&](std::size_t anAt) -> char32_t {
        const auto first = static_cast<unsigned char>(aBytes[anAt]);
        const auto second = static_cast<unsigned char>(aBytes[anAt + 1]);
        return aLittleEndian ? (second << 8 | first) : (first << 8 | second);
    };
    std::size_t at = 0;
    for (; at + 1 < aBytes.size(); at += 2) {
        const char32_t unit = unitAt(at);
        // A high surrogate is joined with the unit after it if that is a low one: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200, which is U+1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && at + 3 < aBytes.size()) {
            const char32_t low = unitAt(at + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        // A surrogate without its partner is replaced alone; the unit after it is then read in its
        // own right.
        AppendUtf8(text, unit >= 0xD800 && unit < 0xE000 ? kReplacement : unit);
    }
    // An odd number of bytes leaves half a unit at the end.
    if (at < aBytes.size())
        AppendUtf8(text, kReplacement);
    return text;
}

char ToWindows1252(char32_t aCode)
{
    if (aCode < 0x80 || (aCode >= 0xA0 && aCode <= 0xFF))
        return static_cast<char>(aCode);
    for (std::size_t index = 0; index < kWindows1252High.size(); ++index)
        if (kWindows1252High[index] == aCode && aCode != kReplacement)
            return static_cast<char>(0x80 + index);
    return '?';
}

void AppendUtf16Le(std::string& anOut, char32_t aCode)
{
    const auto unit = [&](char32_t aUnit) {
        anOut.push_back(static_cast<char>(aUnit & 0xFF));
        anOut.push_back(static_cast<char>(aUnit >> 8));
    };
    if (aCode >= 0x10000) {
        // The reverse of the joining in FromUtf16: U+1F600 becomes D83D DE00, stored as 3D D8 00
        // DE.
        unit(0xD800 + ((aCode - 0x10000) >> 10));
        unit(0xDC00 + ((aCode - 0x10000) & 0x3FF));
    } else {
        unit(aCode);
    }
}

} // namespace

std::string DecodeText(std::string_view aBytes)
{
    if (aBytes.starts_with("\xEF\xBB\xBF"))
        return std::string(aBytes.substr(3)); // checked no further: the mark says what it is
    if (aBytes.starts_with("\xFF\xFE"))
        return FromUtf16(aBytes.substr(2), true);
    if (aBytes.starts_with("\xFE\xFF"))
        return FromUtf16(aBytes.substr(2), false);
    // This test has to come before the fallback, since code page 1252 accepts any bytes. "caf"
    // followed by E9 fails it, because E9 opens a three-byte sequence that never comes, and is
    // read as "café".
    if (IsValidUtf8(aBytes))
        return std::string(aBytes);
    return FromWindows1252(aBytes);
}

std::string EncodeText(std::string_view aUtf8, TextEncoding anEncoding)
{
    std::string bytes;
    switch (anEncoding) {
    case TextEncoding::Utf8: bytes = "\xEF\xBB\xBF"; break;
    case TextEncoding::Utf16Le: bytes = "\xFF\xFE"; break;
    case TextEncoding::Ansi: break;
    }
    // UTF-8 is passed through unchecked; the other encodings go code point by code point.
    if (anEncoding == TextEncoding::Utf8)
        return bytes.append(aUtf8);
    // An upper bound: a UTF-8 byte never yields more than two bytes of UTF-16 or one of code page
    // 1252.
    bytes.reserve(bytes.size() + aUtf8.size() * (anEncoding == TextEncoding::Utf16Le ? 2 : 1));
    char32_t code = 0;
    std::size_t length = 0;
    for (std::size_t at = 0; at < aUtf8.size(); at += length) {
        if (!NextUtf8(aUtf8, at, code, length)) {
            code = kReplacement;
            // Skips one byte, so reading resumes at the next one and the loop always advances.
            length = 1;
        }
        if (anEncoding == TextEncoding::Ansi)
            bytes.push_back(ToWindows1252(code));
        else
            AppendUtf16Le(bytes, code);
    }
    return bytes;
}

} // namespace wbs::csv
