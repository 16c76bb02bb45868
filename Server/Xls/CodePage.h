#pragma once
// Texts of 8-bit code pages, as Excel 5.0/95 workbooks store them, made UTF-8 (through glibc's
// iconv; on Windows the system's MultiByteToWideChar): the code page of the file's CODEPAGE
// record, 1252 when it has none.

#include <cstdint>
#include <string>
#include <string_view>

namespace wbs::xls {

class CodePageText {
public:
    explicit CodePageText(std::uint16_t aCodePage);
    ~CodePageText();
    CodePageText(const CodePageText&) = delete;
    CodePageText& operator=(const CodePageText&) = delete;

    // Bytes no character of the code page reads as become U+FFFD.
    std::string ToUtf8(std::string_view aBytes);

private:
#ifdef _WIN32
    unsigned mCodePage; // the system's number for it
#else
    void* mConverter; // iconv_t
#endif
};

} // namespace wbs::xls
