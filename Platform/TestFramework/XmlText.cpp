/*
 * Makes arbitrary bytes fit for an XML document and formats times for it. EscapeXml walks the
 * input one UTF-8 sequence at a time: DecodeUtf8 measures and validates it, AllowedInXml judges
 * the code point, and AppendEscapedAscii handles single bytes, while longer sequences are copied
 * unchanged.
 */
#include "Platform/TestFramework/XmlText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <ctime>

namespace {
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at aText[aPos] and its code point, or 0 when the
// bytes there do not form one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t DecodeUtf8(std::string_view aText, std::size_t aPos, char32_t& aCodePoint)
{
    const auto lead = static_cast<unsigned char>(aText[aPos]);
    std::size_t length = 0;
    // The smallest code point that needs this length. C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    char32_t minimum = 0;
    if (lead < 0x80) {
        aCodePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, aCodePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, aCodePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, aCodePoint = lead & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which reads the following bytes without checking the end again.
    if (aPos + length > aText.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(aText[aPos + i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        // Each following byte adds six bits: C3 A9 starts with 3, and 3 << 6 | 0x29 gives 0xE9.
        // aCodePoint is overwritten even when the sequence is refused later, so callers must look
        // at the length first.
        aCodePoint = (aCodePoint << 6) | (next & 0x3F);
    }
    const bool surrogate = aCodePoint >= 0xD800 && aCodePoint <= 0xDFFF;
    if (aCodePoint < minimum || aCodePoint > 0x10FFFF || surrogate) {
        return 0;
    }
    return length;
}

// Surrogates need no test here, as DecodeUtf8 has refused them already.
bool AllowedInXml(char32_t aCodePoint)
{
    if (aCodePoint < 0x20) {
        return aCodePoint == 0x9 || aCodePoint == 0xA || aCodePoint == 0xD;
    }
    return aCodePoint != 0xFFFE && aCodePoint != 0xFFFF;
}

void AppendEscapedAscii(std::string& anOut, char aChar, TXmlContext aContext)
{
    // Text keeps tab and line feed readable; a carriage return stays a reference everywhere, as
    // parsers would fold a raw one into the line feed after it.
    if (aContext == TXmlContext::Text && (aChar == '\t' || aChar == '\n')) {
        anOut += aChar;
        return;
    }
    switch (aChar) {
    case '&': anOut += "&amp;"; break;
    case '<': anOut += "&lt;"; break;
    case '>': anOut += "&gt;"; break;
    case '"': anOut += "&quot;"; break;
    case '\'': anOut += "&apos;"; break;
    case '\t': anOut += "&#9;"; break;
    case '\n': anOut += "&#10;"; break;
    case '\r': anOut += "&#13;"; break;
    default: anOut += aChar; break;
    }
}
} // namespace

std::string EscapeXml(std::string_view aText, TXmlContext aContext)
{
    std::string out;
    out.reserve(aText.size());
    std::size_t pos = 0;
    while (pos < aText.size()) {
        char32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(aText, pos, codePoint);
        if (length == 0) {
            out += kReplacementCharacter;
            // Skips one byte only, so that a valid character right after a broken sequence is
            // kept: E2 82 41 gives two replacement characters and then A.
            ++pos;
        } else if (!AllowedInXml(codePoint)) {
            out += kReplacementCharacter;
            // The sequence is well formed, so it is replaced as a whole: the three bytes of U+FFFE
            // become one replacement character.
            pos += length;
        } else if (length == 1) {
            AppendEscapedAscii(out, aText[pos], aContext);
            ++pos;
        } else {
            out.append(aText.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

std::string FormatUtcTimestamp(std::chrono::system_clock::time_point aTime)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(aTime);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds); // the C run-time's reentrant form, arguments swapped
#else
    gmtime_r(&seconds, &utc);
#endif
    std::array<char, 32> buffer{};
    // A four-digit year takes 19 characters, well within the buffer. strftime returns 0 when the
    // text does not fit, which would give an empty string.
    const std::size_t length = std::strftime(buffer.data(), buffer.size(), "%Y-%m-%dT%H:%M:%S", &utc);
    return std::string(buffer.data(), length);
}
