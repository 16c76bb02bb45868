/*
 * Converts text between UTF-8 and UTF-16 and widens Latin-1 bytes to UTF-8. Both platform
 * conversions run twice: a first call without a buffer measures the result, then a second fills a
 * string of that size. Invalid UTF-8 shows as a measured size of zero and gives no value, so
 * callers can tell it from an empty text.
 */
#include "Server/Xls/Utf16.h"

#include "Platform/Ole/Ole.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>

// The conversions are the platform's (MultiByteToWideChar and WideCharToMultiByte with CP_UTF8),
// the one UTF-8 codec the program has.

namespace wbs::xls {
namespace {

int Length(std::size_t aSize)
{
    // A UTF-16 unit becomes at most three UTF-8 bytes, so a quarter of INT_MAX keeps the measured
    // output within an int as well as the input.
    if (aSize > static_cast<std::size_t>(INT_MAX / 4))
        throw std::length_error("a text too long to convert");
    return static_cast<int>(aSize);
}

} // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view aText)
{
    // The platform call fails on a length of zero, which would pass for invalid text here.
    if (aText.empty())
        return std::u16string();
    const int length = Length(aText.size());
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, aText.data(), length, nullptr, 0);
    if (units <= 0)
        return std::nullopt;
    std::u16string out(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, aText.data(), length, reinterpret_cast<LPWSTR>(out.data()),
                        units);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view aText)
{
    if (aText.empty())
        return {};
    const int length = Length(aText.size());
    const auto* units = reinterpret_cast<LPCWSTR>(aText.data());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, units, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, units, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

std::string Latin1ToUtf8(std::string_view aText)
{
    if (std::all_of(aText.begin(), aText.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(aText);
    // Latin-1 is the first 256 code points: two bytes each from U+0080 on.
    std::string out;
    out.reserve(aText.size() * 2);
    for (const char c : aText) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            // The top two bits go into the lead byte and the low six into the second: 0xE9 gives
            // 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

} // namespace wbs::xls
