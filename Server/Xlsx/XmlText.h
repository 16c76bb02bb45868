#pragma once
// Text put into the package's XML as an element's content or an attribute's value: the markup
// characters as entities; CR as a character reference, since XML readers turn a CR written as it
// is into LF; the characters XML 1.0 cannot hold (control characters, U+FFFE, U+FFFF, a lone
// surrogate) in the _xHHHH_ form the application writes and reads back. A text that itself reads
// as such a form ("_x0041_") has its underscore written as _x005F_, so that readers which decode
// the forms (the application, LibreOffice, our reader; and python3-openpyxl, which drops every
// "x005F_") give back the text written.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace wbs::xlsx {

// Where the text goes: a string of the shared string table, whose _xHHHH_ forms readers decode;
// or a formula or its cached text, in which LibreOffice decodes none, so that its underscores
// stay as they are.
enum class XmlTextKind { SharedString, Formula };

namespace xml_text_detail {

inline bool IsHexDigit(char aCharacter)
{
    return (aCharacter >= '0' && aCharacter <= '9') || (aCharacter >= 'A' && aCharacter <= 'F') ||
           (aCharacter >= 'a' && aCharacter <= 'f');
}

// Whether the text at anAt starts "_xHHHH_".
inline bool StartsEscapeForm(std::string_view aText, std::size_t anAt)
{
    return anAt <= aText.size() && aText.size() - anAt >= 7 && aText[anAt] == '_' && aText[anAt + 1] == 'x' && IsHexDigit(aText[anAt + 2]) &&
           IsHexDigit(aText[anAt + 3]) && IsHexDigit(aText[anAt + 4]) && IsHexDigit(aText[anAt + 5]) &&
           aText[anAt + 6] == '_';
}

inline std::string_view EscapeForm(unsigned anUnit, char (&aScratch)[8])
{
    constexpr const char* digits = "0123456789ABCDEF";
    aScratch[0] = '_';
    aScratch[1] = 'x';
    for (int digit = 0; digit < 4; ++digit)
        aScratch[2 + digit] = digits[(anUnit >> (12 - 4 * digit)) & 0xF];
    aScratch[6] = '_';
    return {aScratch, 7};
}

// The UTF-8 bytes at anAt when they are U+FFFE, U+FFFF or a surrogate (which a text converted
// without checks may hold): its UTF-16 unit; otherwise none.
inline std::optional<unsigned> ForbiddenUnit(std::string_view aText, std::size_t anAt)
{
    if (aText.size() - anAt < 3)
        return std::nullopt;
    const auto lead = static_cast<unsigned char>(aText[anAt]);
    const auto second = static_cast<unsigned char>(aText[anAt + 1]);
    const auto third = static_cast<unsigned char>(aText[anAt + 2]);
    if ((third & 0xC0) != 0x80)
        return std::nullopt;
    if ((lead == 0xEF && second == 0xBF && (third == 0xBE || third == 0xBF)) ||
        (lead == 0xED && second >= 0xA0 && second <= 0xBF))
        return ((lead & 0x0Fu) << 12) | ((second & 0x3Fu) << 6) | (third & 0x3Fu);
    return std::nullopt;
}

// What stands for the character at anAt, or an empty view when it stands for itself; aLength is
// set to the bytes it stands for.
inline std::string_view Replacement(std::string_view aText, std::size_t anAt, XmlTextKind aKind, char (&aScratch)[8],
                                    std::size_t& aLength)
{
    aLength = 1;
    const auto character = static_cast<unsigned char>(aText[anAt]);
    switch (character) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\r': return "&#13;";
    case '\t':
    case '\n': return {};
    case '_':
        return aKind == XmlTextKind::SharedString && StartsEscapeForm(aText, anAt) ? "_x005F_" : std::string_view();
    case 0xED:
    case 0xEF:
        if (const auto unit = ForbiddenUnit(aText, anAt)) {
            aLength = 3;
            return EscapeForm(*unit, aScratch);
        }
        return {};
    default: break;
    }
    if (character >= 0x20)
        return {};
    return EscapeForm(character, aScratch);
}

inline bool MayNeedEscape(char aCharacter)
{
    const auto character = static_cast<unsigned char>(aCharacter);
    return character < 0x20 || character == '&' || character == '<' || character == '>' || character == '"' ||
           character == '_' || character == 0xED || character == 0xEF;
}

inline void AppendUtf8(std::string& aText, unsigned aCodePoint)
{
    if (aCodePoint < 0x80) {
        aText += static_cast<char>(aCodePoint);
    } else if (aCodePoint < 0x800) {
        aText += static_cast<char>(0xC0 | (aCodePoint >> 6));
        aText += static_cast<char>(0x80 | (aCodePoint & 0x3F));
    } else if (aCodePoint < 0x10000) {
        aText += static_cast<char>(0xE0 | (aCodePoint >> 12));
        aText += static_cast<char>(0x80 | ((aCodePoint >> 6) & 0x3F));
        aText += static_cast<char>(0x80 | (aCodePoint & 0x3F));
    } else {
        aText += static_cast<char>(0xF0 | (aCodePoint >> 18));
        aText += static_cast<char>(0x80 | ((aCodePoint >> 12) & 0x3F));
        aText += static_cast<char>(0x80 | ((aCodePoint >> 6) & 0x3F));
        aText += static_cast<char>(0x80 | (aCodePoint & 0x3F));
    }
}

inline unsigned UnitAt(std::string_view aText, std::size_t anAt)
{
    unsigned unit = 0;
    for (std::size_t digit = anAt + 2; digit < anAt + 6; ++digit) {
        const char character = aText[digit];
        unit = unit * 16 + static_cast<unsigned>(character <= '9'   ? character - '0'
                                                 : character <= 'F' ? character - 'A' + 10
                                                                    : character - 'a' + 10);
    }
    return unit;
}

} // namespace xml_text_detail

// Appends aText escaped to aSink, which has Append(std::string_view); runs of plain characters
// are appended whole.
template <typename Sink>
void AppendXmlText(Sink& aSink, std::string_view aText, XmlTextKind aKind = XmlTextKind::SharedString)
{
    std::size_t plain = 0;
    char scratch[8];
    for (std::size_t at = 0; at < aText.size(); ++at) {
        if (!xml_text_detail::MayNeedEscape(aText[at]))
            continue;
        std::size_t length = 1;
        const std::string_view replacement = xml_text_detail::Replacement(aText, at, aKind, scratch, length);
        if (replacement.empty())
            continue;
        aSink.Append(aText.substr(plain, at - plain));
        aSink.Append(replacement);
        plain = at + length;
        at = plain - 1;
    }
    aSink.Append(aText.substr(plain));
}

// A text of a shared string or an inline string as the application means it: each _xHHHH_ form
// (four hex digits of either case) the UTF-16 unit it names, a pair of surrogate forms their
// character, a lone surrogate U+FFFD (as every unpaired surrogate the server converts). Returns
// aText itself when it holds no form, else aScratch holding the decoded text.
inline std::string_view DecodedXmlText(std::string_view aText, std::string& aScratch)
{
    using namespace xml_text_detail;
    const void* first = aText.empty() ? nullptr : std::memchr(aText.data(), '_', aText.size());
    if (first == nullptr)
        return aText;
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(first) - aText.data());
    std::size_t plain = 0;
    bool decoded = false;
    for (; at < aText.size(); ++at) {
        if (aText[at] != '_' || !StartsEscapeForm(aText, at))
            continue;
        if (!decoded) {
            aScratch.clear();
            decoded = true;
        }
        aScratch.append(aText.substr(plain, at - plain));
        unsigned unit = UnitAt(aText, at);
        std::size_t length = 7;
        if (unit >= 0xD800 && unit <= 0xDBFF && StartsEscapeForm(aText, at + 7) &&
            UnitAt(aText, at + 7) >= 0xDC00 && UnitAt(aText, at + 7) <= 0xDFFF) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (UnitAt(aText, at + 7) - 0xDC00);
            length = 14;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            unit = 0xFFFD;
        }
        AppendUtf8(aScratch, unit);
        plain = at + length;
        at = plain - 1;
    }
    if (!decoded)
        return aText;
    aScratch.append(aText.substr(plain));
    return aScratch;
}

// Whether a text element holding aText needs xml:space="preserve" to keep its spaces: XML
// readers may drop leading and trailing white space otherwise.
inline bool NeedsPreservedSpace(std::string_view aText)
{
    const auto isSpace = [](char aCharacter) { return aCharacter == ' ' || aCharacter == '\t' || aCharacter == '\n'; };
    return !aText.empty() && (isSpace(aText.front()) || isSpace(aText.back()));
}

} // namespace wbs::xlsx
