#pragma once
// Text put into the package's XML as an element's content or an attribute's value: the markup
// characters as entities; CR as a character reference, since XML readers turn a CR written as it
// is into LF; the control characters XML 1.0 cannot hold in the _xHHHH_ form the application
// writes and reads back. A text that itself reads as such a form ("_x0041_") has its underscore
// written as _x005F_, so that readers which decode the forms (the application, LibreOffice; and
// python3-openpyxl, which drops every "x005F_") give back the text written.

#include <cstdint>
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
    return aText.size() - anAt >= 7 && aText[anAt + 1] == 'x' && IsHexDigit(aText[anAt + 2]) &&
           IsHexDigit(aText[anAt + 3]) && IsHexDigit(aText[anAt + 4]) && IsHexDigit(aText[anAt + 5]) &&
           aText[anAt + 6] == '_';
}

// What stands for the character at anAt, or an empty view when it stands for itself.
inline std::string_view Replacement(std::string_view aText, std::size_t anAt, XmlTextKind aKind, char (&aScratch)[8])
{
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
    default: break;
    }
    if (character >= 0x20)
        return {};
    constexpr const char* digits = "0123456789ABCDEF";
    aScratch[0] = '_';
    aScratch[1] = 'x';
    aScratch[2] = '0';
    aScratch[3] = '0';
    aScratch[4] = digits[character >> 4];
    aScratch[5] = digits[character & 0xF];
    aScratch[6] = '_';
    return {aScratch, 7};
}

inline bool MayNeedEscape(char aCharacter)
{
    const auto character = static_cast<unsigned char>(aCharacter);
    return character < 0x20 || character == '&' || character == '<' || character == '>' || character == '"' ||
           character == '_';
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
        const std::string_view replacement = xml_text_detail::Replacement(aText, at, aKind, scratch);
        if (replacement.empty())
            continue;
        aSink.Append(aText.substr(plain, at - plain));
        aSink.Append(replacement);
        plain = at + 1;
    }
    aSink.Append(aText.substr(plain));
}

// Whether a text element holding aText needs xml:space="preserve" to keep its spaces: XML
// readers may drop leading and trailing white space otherwise.
inline bool NeedsPreservedSpace(std::string_view aText)
{
    const auto isSpace = [](char aCharacter) { return aCharacter == ' ' || aCharacter == '\t' || aCharacter == '\n'; };
    return !aText.empty() && (isSpace(aText.front()) || isSpace(aText.back()));
}

} // namespace wbs::xlsx
