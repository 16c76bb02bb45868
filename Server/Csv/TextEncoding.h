#pragma once
// The encodings of the text files the server reads and writes, and their conversion to and from
// the workbook's UTF-8.

#include <string>
#include <string_view>

namespace wbs::csv {

enum class TextEncoding {
    Ansi,    // the Windows code page 1252 of an en-US system; what the application writes by default
    Utf8,    // with a byte order mark, as the application writes "CSV UTF-8"
    Utf16Le, // with a byte order mark, as the application writes "Unicode Text"
};

// A file's text as UTF-8: UTF-8 or UTF-16 (either order) by their byte order mark, else UTF-8 when
// the bytes are valid UTF-8, else code page 1252. The mark is not part of the text. A UTF-16 text
// of an odd length or with broken surrogates keeps what it can, U+FFFD in place of the rest.
std::string DecodeText(std::string_view aBytes);

// The UTF-8 text in the encoding, its mark first where it has one; characters code page 1252 has
// no place for become "?", as the application writes them.
std::string EncodeText(std::string_view aUtf8, TextEncoding anEncoding);

} // namespace wbs::csv
