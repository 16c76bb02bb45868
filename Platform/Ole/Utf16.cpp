/*
 * Converts NUL-terminated UTF-16 to UTF-8 in two passes, measuring and then writing; null gives an
 * empty string, malformed text such as an unpaired surrogate gives nothing.
 */
#include "Platform/Ole/Internal/Utf16.h"

namespace quillmark::ole::detail {

std::optional<std::string> Utf16ToUtf8(const OLECHAR* aText)
{
    if (aText == nullptr) {
        return std::string();
    }
    // Length -1 counts the terminating NUL, so empty text measures 1, not 0.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, aText, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, aText, -1, text.data(), size, nullptr, nullptr);
    text.pop_back(); // the terminating NUL
    return text;
}

} // namespace quillmark::ole::detail
