#pragma once
// UTF-8 (the model's texts) to and from UTF-16 (the file's texts).

#include <optional>
#include <string>
#include <string_view>

namespace wbs::xls {

// The UTF-16 form of a UTF-8 text, or nothing when the text is not valid UTF-8.
std::optional<std::u16string> Utf8ToUtf16(std::string_view aText);

// The UTF-8 form of a UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view aText);

// The UTF-8 form of 8-bit characters stored with their high byte dropped (Latin-1).
std::string Latin1ToUtf8(std::string_view aText);

} // namespace wbs::xls
