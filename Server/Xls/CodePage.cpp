/*
 * Converts bytes of a file's code page to UTF-8, with one implementation over the Windows API and
 * another over iconv. The constructor settles the code page once, falling back to 1252 when the
 * platform lacks it, and each ToUtf8 call then uses that choice. The Windows path goes through
 * UTF-16, while iconv converts straight to UTF-8 and handles bad bytes one at a time.
 */
#include "Server/Xls/CodePage.h"

#include <string>

#ifdef _WIN32

#include "Platform/Ole/Ole.h"

namespace wbs::xls {
namespace {

// The system's number of a file's code page; 1252 for one the system does not have.
unsigned SystemCodePage(std::uint16_t aCodePage)
{
    switch (aCodePage) {
    case 367: return 20127;
    case 32768: return 10000;
    case 32769: return 1252;
    default: return IsValidCodePage(aCodePage) ? aCodePage : 1252;
    }
}

std::string Utf8Of(const std::wstring& aText)
{
    // The API treats a length of 0 as an error, so empty text returns before the calls.
    if (aText.empty())
        return {};
    const int length = static_cast<int>(aText.size());
    // The first call only measures; the second fills a string of exactly that size.
    const int size = WideCharToMultiByte(CP_UTF8, 0, aText.data(), length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, aText.data(), length, text.data(), size, nullptr, nullptr);
    return text;
}

} // namespace

// 1200 is kept apart because MultiByteToWideChar does not convert UTF-16; ToUtf8 pairs those bytes
// itself.
CodePageText::CodePageText(std::uint16_t aCodePage) : mCodePage(aCodePage == 1200 ? 1200 : SystemCodePage(aCodePage)) {}

CodePageText::~CodePageText() = default;

std::string CodePageText::ToUtf8(std::string_view aBytes)
{
    if (aBytes.empty())
        return {};
    std::wstring wide;
    if (mCodePage == 1200) { // UTF-16LE, a unit per two bytes; an odd last byte is cut short
        for (std::size_t at = 0; at + 1 < aBytes.size(); at += 2)
            wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(aBytes[at]) |
                                                static_cast<unsigned char>(aBytes[at + 1]) << 8));
        std::string text = Utf8Of(wide);
        return aBytes.size() % 2 != 0 ? text + "\xEF\xBF\xBD" : text;
    }
    const int length = static_cast<int>(aBytes.size());
    const int size = MultiByteToWideChar(mCodePage, 0, aBytes.data(), length, nullptr, 0);
    wide.assign(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    MultiByteToWideChar(mCodePage, 0, aBytes.data(), length, wide.data(), size);
    return Utf8Of(wide);
}

} // namespace wbs::xls

#else

#include <cerrno>
#include <iconv.h>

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
    // iconv_open reports failure as -1, not null, so the tests here, in the destructor and in
    // ToUtf8 compare with that value.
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
    // With no converter at all, ASCII bytes pass through and each other byte becomes a question
    // mark.
    if (mConverter == reinterpret_cast<void*>(-1)) {
        for (const char byte : aBytes)
            text.push_back(static_cast<unsigned char>(byte) < 0x80 ? byte : '?');
        return text;
    }
    // The converter is shared by all calls, so its state is reset first; otherwise an earlier text
    // that broke off could affect this one.
    iconv(static_cast<iconv_t>(mConverter), nullptr, nullptr, nullptr, nullptr);
    std::string input(aBytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::string buffer(input.size() * 4 + 16, '\0');
    while (inLeft > 0) {
        char* out = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t done = iconv(static_cast<iconv_t>(mConverter), &in, &inLeft, &out, &outLeft);
        // iconv moves in and inLeft past what it converted, even when it then fails, so the output
        // so far is kept before the result is examined.
        text.append(buffer.data(), buffer.size() - outLeft);
        if (done != static_cast<std::size_t>(-1))
            break;
        // A full buffer is no fault of the input; the loop goes on from the same place with the
        // buffer emptied.
        if (errno == E2BIG)
            continue;
        text.append("\xEF\xBF\xBD"); // a byte the code page has no character for, or a sequence cut short
        // Skipping exactly one byte guarantees progress: a good byte, a bad one and a good one
        // give a character, U+FFFD and a character.
        ++in;
        --inLeft;
        iconv(static_cast<iconv_t>(mConverter), nullptr, nullptr, nullptr, nullptr);
    }
    return text;
}

} // namespace wbs::xls

#endif
