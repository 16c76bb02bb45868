// The texts of .xls files: the model's UTF-8 to and from the file's UTF-16, and the file's 8-bit
// characters (the low bytes of UTF-16 units) to UTF-8.

#include "Server/Xls/Utf16.h"

#include <gtest/gtest.h>

namespace wbs::xls::test {
namespace {

// Checks the three text conversions against tables of exact bytes and units. The directions treat
// bad input differently: Utf8ToUtf16 returns no value for malformed UTF-8, whereas Utf16ToUtf8
// puts a replacement character for a lone surrogate and keeps the rest.
TEST(XlsTexts, Utf8BecomesUtf16OrIsRefusedWhenNotValid)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::optional<std::u16string> expected;
    };
    // An empty text must give an empty result, not nullopt, which is kept for invalid input.
    const Case cases[] = {
        {"nothing", "", u""},
        {"ASCII", "Sheet1", u"Sheet1"},
        {"two-byte character", "caf\xC3\xA9", u"caf\u00E9"},
        {"three-byte character", "\xE2\x82\xAC", u"\u20AC"},
        {"four-byte character as a surrogate pair", "\xF0\x9D\x84\x9E", u"\xD834\xDD1E"},
        {"a lead byte without its continuation", "\xC3(", std::nullopt},
        {"a sequence cut short at the end", "a\xE2\x82", std::nullopt},
        {"an overlong form", "\xC0\xAF", std::nullopt},
        {"an encoded surrogate", "\xED\xA0\x80", std::nullopt},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
        {"a stray continuation byte", "\x80", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected) << c.name;
}

TEST(XlsTexts, Utf16BecomesUtf8WithALoneSurrogateReplaced)
{
    struct Case {
        const char* name;
        std::u16string utf16;
        std::string expected;
    };
    // The bytes EF BF BD are U+FFFD. The "x" after the lone high surrogate must survive, so the
    // converter may not swallow the unit it looked at for a partner.
    const Case cases[] = {
        {"nothing", u"", ""},
        {"ASCII and a two-byte character", u"caf\u00E9", "caf\xC3\xA9"},
        {"a surrogate pair", u"\xD834\xDD1E", "\xF0\x9D\x84\x9E"},
        {"a high surrogate without its low one", u"\xD834x", "\xEF\xBF\xBDx"},
        {"a low surrogate alone at the end", u"a\xDD1E", "a\xEF\xBF\xBD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.expected) << c.name;
}

TEST(XlsTexts, EightBitCharactersAreTheFirst256CodePoints)
{
    EXPECT_EQ(Latin1ToUtf8("Sheet1"), "Sheet1");
    EXPECT_EQ(Latin1ToUtf8("caf\xE9"), "caf\xC3\xA9");
    // Byte 0x80 becomes U+0080, not a code page's character. The explicit lengths 3 and 5 keep the
    // final zero byte in the comparison.
    EXPECT_EQ(Latin1ToUtf8(std::string("\x80\xFF\0", 3)), std::string("\xC2\x80\xC3\xBF\0", 5));
}

} // namespace
} // namespace wbs::xls::test
