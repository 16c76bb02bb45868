#include "Server/Xls/Utf16.h"

#include <algorithm>
#include <cstdint>

namespace wbs::xls {
namespace {

void AppendUtf8(std::string& aOut, char32_t aCode) {
    if (aCode < 0x80) {
        aOut.push_back(static_cast<char>(aCode));
    } else if (aCode < 0x800) {
        aOut.push_back(static_cast<char>(0xC0 | (aCode >> 6)));
        aOut.push_back(static_cast<char>(0x80 | (aCode & 0x3F)));
    } else if (aCode < 0x10000) {
        aOut.push_back(static_cast<char>(0xE0 | (aCode >> 12)));
        aOut.push_back(static_cast<char>(0x80 | ((aCode >> 6) & 0x3F)));
        aOut.push_back(static_cast<char>(0x80 | (aCode & 0x3F)));
    } else {
        aOut.push_back(static_cast<char>(0xF0 | (aCode >> 18)));
        aOut.push_back(static_cast<char>(0x80 | ((aCode >> 12) & 0x3F)));
        aOut.push_back(static_cast<char>(0x80 | ((aCode >> 6) & 0x3F)));
        aOut.push_back(static_cast<char>(0x80 | (aCode & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at aPos, advancing it; nothing for an invalid sequence.
std::optional<char32_t> NextCodePoint(std::string_view aText, std::size_t& aPos) {
    const auto lead = static_cast<std::uint8_t>(aText[aPos]);
    int extra = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++aPos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (aPos + static_cast<std::size_t>(extra) >= aText.size()) return std::nullopt;
    for (int i = 1; i <= extra; ++i) {
        const auto next = static_cast<std::uint8_t>(aText[aPos + static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    aPos += static_cast<std::size_t>(extra) + 1;
    return code;
}

} // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view aText) {
    std::u16string out;
    out.reserve(aText.size());
    std::size_t pos = 0;
    while (pos < aText.size()) {
        const auto code = NextCodePoint(aText, pos);
        if (!code) return std::nullopt;
        if (*code < 0x10000) {
            out.push_back(static_cast<char16_t>(*code));
        } else {
            const char32_t v = *code - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 | (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (v & 0x3FF)));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view aText) {
    std::string out;
    out.reserve(aText.size());
    for (std::size_t i = 0; i < aText.size(); ++i) {
        const char16_t unit = aText[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < aText.size() && aText[i + 1] >= 0xDC00 && aText[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (aText[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::string Latin1ToUtf8(std::string_view aText) {
    if (std::all_of(aText.begin(), aText.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return std::string(aText);
    std::string out;
    out.reserve(aText.size());
    for (const char c : aText) AppendUtf8(out, static_cast<std::uint8_t>(c));
    return out;
}

} // namespace wbs::xls
