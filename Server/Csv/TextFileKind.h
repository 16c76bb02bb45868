#pragma once
// The kinds of delimited text file the server reads and writes: the separator and the encoding.

#include "Server/Csv/TextEncoding.h"

namespace wbs::csv {

struct TextFileKind {
    char separator = ',';
    TextEncoding encoding = TextEncoding::Ansi;
};

inline constexpr TextFileKind kCsv{',', TextEncoding::Ansi};             // "CSV (Comma delimited)"
inline constexpr TextFileKind kCsvUtf8{',', TextEncoding::Utf8};         // "CSV UTF-8"
inline constexpr TextFileKind kText{'\t', TextEncoding::Ansi};           // "Text (Tab delimited)"
inline constexpr TextFileKind kUnicodeText{'\t', TextEncoding::Utf16Le}; // "Unicode Text"

} // namespace wbs::csv
