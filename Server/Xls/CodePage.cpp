#include "Server/Xls/CodePage.h"

#include <cerrno>
#include <iconv.h>
#include <string>

namespace wbs::xls {
namespace {

// The iconv name of a Windows code page number; 1252 for one glibc does not know by number.
std::string IconvName(std::uint16_t aCodePage)
{
    switch (aCodePage) {
    case 367: return "ASCII";
    case 1200: return "UTF-16LE";
    case 10000:
    case 32768: return "MACINTOSH";
    case 32769: return "CP1252";
    default: return "CP" + std::to_string(aCodePage);
    }
}

iconv_t Open(std::uint16_t aCodePage)
{
    iconv_t converter = iconv_open("UTF-8", IconvName(aCodePage).c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        converter = iconv_open("UTF-8", "CP1252");
    return converter;
}

} // namespace

CodePageText::CodePageText(std::uint16_t aCodePage) : mConverter(Open(aCodePage)) {}

CodePageText::~CodePageText()
{
    if (mConverter != reinterpret_cast<void*>(-1))
        iconv_close(static_cast<iconv_t>(mConverter));
}

std::string CodePageText::ToUtf8(std::string_view aBytes)
{
    std::string text;
    if (mConverter == reinterpret_cast<void*>(-1)) {
        for (const char byte : aBytes)
            text.push_back(static_cast<unsigned char>(byte) < 0x80 ? byte : '?');
        return text;
    }
    iconv(static_cast<iconv_t>(mConverter), nullptr, nullptr, nullptr, nullptr);
    std::string input(aBytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::string buffer(input.size() * 4 + 16, '\0');
    while (inLeft > 0) {
        char* out = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t done = iconv(static_cast<iconv_t>(mConverter), &in, &inLeft, &out, &outLeft);
        text.append(buffer.data(), buffer.size() - outLeft);
        if (done != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        text.append("\xEF\xBF\xBD"); // a byte the code page has no character for, or a sequence cut short
        ++in;
        --inLeft;
        iconv(static_cast<iconv_t>(mConverter), nullptr, nullptr, nullptr, nullptr);
    }
    return text;
}

} // namespace wbs::xls
