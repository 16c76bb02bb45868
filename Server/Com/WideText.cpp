/*
 * Converts between COM's UTF-16 strings and UTF-8, measuring with one system call and filling with
 * a second. Lengths are carried explicitly, so embedded null characters survive. A text too long
 * for the int lengths of those calls throws std::bad_alloc.
 */
#include "Server/Com/WideText.h"

#include <limits>
#include <new>
#include <vector>

namespace wbs::com {

std::string Utf8FromWide(const OLECHAR* aText, std::size_t aLength)
{
    if (aText == nullptr || aLength == 0)
        return {};
    // A UTF-16 unit takes at most three bytes of UTF-8, so a quarter of the int range keeps the
    // byte count within an int.
    if (aLength > static_cast<std::size_t>(std::numeric_limits<int>::max() / 4))
        throw std::bad_alloc();
    // Most texts scripts send are ASCII: those are copied unit by unit, without the conversion's two passes.
    std::string ascii(aLength, '\0');
    std::size_t at = 0;
    while (at < aLength && aText[at] < 0x80) {
        ascii[at] = static_cast<char>(aText[at]);
        ++at;
    }
    // One unit beyond ASCII discards the copy, and the whole text is converted from its start.
    if (at == aLength)
        return ascii;
    const int length = static_cast<int>(aLength);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, aText, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, aText, length, text.data(), bytes, nullptr, nullptr);
    return text;
}

std::string Utf8FromBstr(BSTR aText) { return Utf8FromWide(aText, aText == nullptr ? 0 : SysStringLen(aText)); }

quillmark::ole::UniqueBstr NewBstr(std::string_view aUtf8)
{
    if (aUtf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 2))
        throw std::bad_alloc();
    const int length = static_cast<int>(aUtf8.size());
    const int units = length == 0 ? 0 : MultiByteToWideChar(CP_UTF8, 0, aUtf8.data(), length, nullptr, 0);
    // The extra unit keeps the buffer non-empty, so an empty text still gives an allocated BSTR of
    // length 0.
    std::vector<OLECHAR> wide(static_cast<std::size_t>(units > 0 ? units : 0) + 1, u'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, aUtf8.data(), length, wide.data(), units);
    quillmark::ole::UniqueBstr text(SysAllocStringLen(wide.data(), static_cast<UINT>(units > 0 ? units : 0)));
    if (!text)
        throw std::bad_alloc();
    return text;
}

} // namespace wbs::com
