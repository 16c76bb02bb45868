#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Ole/Ole.h"
#include "tests/Support/OleString.h"
#include "tests/Support/RunningUnderWine.h"

namespace {

using quillmark::test::OleString;
constexpr DWORD kNoError = 0xDEADBEEF; // marks "the routine did not set an error"

struct Decoding {
    const char* name;
    UINT codePage;
    DWORD flags;
    std::string bytes;
    OleString expected; // empty when the conversion fails
    DWORD error;
};

// What a conversion gave, its last error taken at once (a failing check changes it on Windows).
struct Decoded {
    OleString text;
    int result;
    DWORD error;
};

Decoded Decode(const Decoding& aCase)
{
    SetLastError(kNoError);
    const int size = static_cast<int>(aCase.bytes.size());
    const int needed = MultiByteToWideChar(aCase.codePage, aCase.flags, aCase.bytes.data(), size, nullptr, 0);
    OleString text(needed > 0 ? static_cast<std::size_t>(needed) : 0, OLESTR('\0'));
    const int result =
        needed > 0 ? MultiByteToWideChar(aCase.codePage, aCase.flags, aCase.bytes.data(), size, text.data(), needed)
                   : needed;
    return {text, result, GetLastError()};
}

void ExpectDecodings(const std::vector<Decoding>& aCases)
{
    for (const Decoding& decoding : aCases) {
        const Decoded decoded = Decode(decoding);
        EXPECT_EQ(decoded.text, decoding.expected) << decoding.name;
        EXPECT_EQ(decoded.result, static_cast<int>(decoding.expected.size())) << decoding.name;
        EXPECT_EQ(decoded.error, decoding.error) << decoding.name;
    }
}

TEST(MultiByteToWideChar, ConvertsAndReportsInvalidInputAsWindowsDoes)
{
    const OleString fffd(1, OLESTR('\xFFFD'));
    ExpectDecodings({
        {"ascii", CP_UTF8, 0, "Sheet1", OLESTR("Sheet1"), kNoError},
        {"two-byte", CP_UTF8, 0, "caf\xC3\xA9", OLESTR("caf\u00E9"), kNoError},
        {"four-byte gives a pair", CP_UTF8, 0, "\xF0\x9F\x98\x80", OLESTR("\U0001F600"), kNoError},
        {"embedded NUL kept", CP_UTF8, 0, std::string("a\0b", 3), OleString(OLESTR("a\0b"), 3), kNoError},
        {"stray continuation", CP_UTF8, 0, "a\x80z", OLESTR("a") + fffd + OLESTR("z"), kNoError},
        {"overlong form", CP_UTF8, 0, "\xC0\xAF", fffd + fffd, kNoError},
        {"truncated at end", CP_UTF8, 0, "x\xE2\x82", OLESTR("x") + fffd, kNoError},
        {"strict refuses", CP_UTF8, MB_ERR_INVALID_CHARS, "a\x80", OLESTR(""), ERROR_NO_UNICODE_TRANSLATION},
        {"strict accepts valid", CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3\xA9", OLESTR("\u00E9"), kNoError},
        {"1252 euro and undefined byte", 1252, MB_PRECOMPOSED, "\x80\x81\xE9", OLESTR("\u20AC\u0081\u00E9"), kNoError},
        {"ISO-8859-1 is the identity", 28591, 0, "\x80\xE9", OLESTR("\u0080\u00E9"), kNoError},
        {"ISO-8859-15 euro", 28605, 0, "\xA4\xBC", OLESTR("\u20AC\u0152"), kNoError},
        // US-ASCII reads an upper byte as its lower seven bits.
        {"US-ASCII", 20127, 0, "a\xC1z", OLESTR("aAz"), kNoError},
        {"unknown code page", 12345, 0, "a", OLESTR(""), ERROR_INVALID_PARAMETER},
        {"empty input", CP_UTF8, 0, "", OLESTR(""), ERROR_INVALID_PARAMETER},
    });
}

// The documentation does not say how many U+FFFD an ill-formed sequence gives; this layer
// gives one per maximal ill-formed part, as Unicode recommends (an encoded surrogate or a
// code point above U+10FFFF is three or four such parts), and Wine 8 counts fewer.
TEST(MultiByteToWideChar, ReplacesEachMaximalIllFormedPartOfASequence)
{
    if (quillmark::test::RunningUnderWine()) {
        GTEST_SKIP() << "Wine 8 gives two U+FFFD for an encoded surrogate and three above U+10FFFF";
    }
    const OleString fffd(1, OLESTR('\xFFFD'));
    ExpectDecodings({
        {"encoded surrogate", CP_UTF8, 0, "\xED\xA0\x80", fffd + fffd + fffd, kNoError},
        {"above U+10FFFF", CP_UTF8, 0, "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd, kNoError},
    });
}

// "ERROR_INVALID_FLAGS. The values supplied for flags were not valid.": a flag the function
// does not know, or MB_PRECOMPOSED with MB_COMPOSITE, which "are mutually exclusive". (Other
// composition flags are taken for UTF-8, because CP_ACP callers pass them.)
TEST(MultiByteToWideChar, RefusesFlagsThatAreNotValid)
{
    if (quillmark::test::RunningUnderWine()) {
        GTEST_SKIP() << "Wine 8 ignores flags it does not know and takes both composition flags";
    }
    ExpectDecodings({
        {"unknown flag", CP_UTF8, 0x1000, "a", OLESTR(""), ERROR_INVALID_FLAGS},
        {"precomposed with composite", CP_UTF8, MB_PRECOMPOSED | MB_COMPOSITE, "a", OLESTR(""), ERROR_INVALID_FLAGS},
    });
}

struct Encoding {
    const char* name;
    UINT codePage;
    DWORD flags;
    OleString text;
    std::string expected; // empty when the conversion fails
    DWORD error;
    bool usedDefault;
};

void ExpectEncodings(const std::vector<Encoding>& aCases)
{
    for (const Encoding& encoding : aCases) {
        SetLastError(kNoError);
        BOOL usedDefault = FALSE;
        BOOL* usedDefaultPointer = encoding.codePage != CP_UTF8 ? &usedDefault : nullptr;
        const int length = static_cast<int>(encoding.text.size());
        char buffer[32] = {};
        const int result = WideCharToMultiByte(encoding.codePage, encoding.flags, encoding.text.data(), length, buffer,
                                               sizeof buffer, nullptr, usedDefaultPointer);
        const DWORD error = GetLastError();
        EXPECT_EQ(std::string(buffer, result > 0 ? static_cast<std::size_t>(result) : 0), encoding.expected)
            << encoding.name;
        EXPECT_EQ(error, encoding.error) << encoding.name;
        EXPECT_EQ(usedDefault == TRUE, encoding.usedDefault) << encoding.name;
    }
}

TEST(WideCharToMultiByte, ConvertsAndReportsUnmappableTextAsWindowsDoes)
{
    ExpectEncodings({
        {"two-byte", CP_UTF8, 0, OLESTR("caf\u00E9"), "caf\xC3\xA9", kNoError, false},
        {"pair gives four bytes", CP_UTF8, 0, OLESTR("\U0001F600"), "\xF0\x9F\x98\x80", kNoError, false},
        {"lone surrogate replaced", CP_UTF8, 0, OLESTR("a\xD800z"), "a\xEF\xBF\xBDz", kNoError, false},
        {"lone surrogate refused", CP_UTF8, WC_ERR_INVALID_CHARS, OLESTR("\xDC00"), "", ERROR_NO_UNICODE_TRANSLATION,
         false},
        {"composite check is accepted", CP_UTF8, WC_COMPOSITECHECK, OLESTR("\u00E9"), "\xC3\xA9", kNoError, false},
        {"1252 euro", 1252, WC_COMPOSITECHECK, OLESTR("\u20AC\u00E9"), "\x80\xE9", kNoError, false},
        // A single-byte page converts each UTF-16 unit: a pair gives two default characters.
        {"1252 default character", 1252, 0, OLESTR("a\u4E00\U0001F600"), "a???", kNoError, true},
        {"ISO-8859-1 default character", 28591, 0, OLESTR("\u20AC"), "?", kNoError, true},
        {"unknown code page", 12345, 0, OLESTR("a"), "", ERROR_INVALID_PARAMETER, false},
    });
}

// Without WC_NO_BEST_FIT_CHARS a character the page lacks becomes a similar one it has.
TEST(WideCharToMultiByte, WritesTheBestFitOfACharacterThePageLacksUnlessTold)
{
    ExpectEncodings({
        {"1252 Latin letters", 1252, 0, OLESTR("\u0100\u0107\u0141"), "AcL", kNoError, false},
        {"1252 full-width forms", 1252, 0, OLESTR("\uFF21\uFF11"), "A1", kNoError, false},
        {"ISO-8859-1 quotation marks", 28591, 0, OLESTR("\u2019\u201C"), "'\"", kNoError, false},
        {"ISO-8859-15 has the euro, fits the rest", 28605, 0, OLESTR("\u20AC\u0100"),
         "\xA4"
         "A",
         kNoError, false},
        {"US-ASCII accents", 20127, 0, OLESTR("caf\u00E9 \u2019"), "cafe '", kNoError, false},
        {"no best fit asked", 1252, WC_NO_BEST_FIT_CHARS, OLESTR("\u0100\u00E9"), "?\xE9", kNoError, true},
    });
}

// "WC_ERR_INVALID_CHARS ... only applies when CodePage is specified as CP_UTF8 or 54936. It
// cannot be used with other code page values."
TEST(WideCharToMultiByte, RefusesStrictnessForASingleBytePage)
{
    if (quillmark::test::RunningUnderWine()) {
        GTEST_SKIP() << "Wine 8 takes WC_ERR_INVALID_CHARS for any page, against the documentation";
    }
    ExpectEncodings(
        {{"strictness is for UTF-8 only", 1252, WC_ERR_INVALID_CHARS, OLESTR("a"), "", ERROR_INVALID_FLAGS, false}});
}

TEST(WideCharToMultiByte, TakesTheCallersDefaultCharacter)
{
    char buffer[8] = {};
    const char star = '*';
    BOOL used = FALSE;
    EXPECT_EQ(WideCharToMultiByte(1252, 0, OLESTR("\u4E00"), 1, buffer, sizeof buffer, &star, &used), 1);
    EXPECT_EQ(buffer[0], '*');
    EXPECT_TRUE(used);
}

// "For the CP_UTF7 and CP_UTF8 settings for CodePage, this parameter [lpUsedDefaultChar] must
// be set to NULL. Otherwise, the function fails with ERROR_INVALID_PARAMETER."
TEST(WideCharToMultiByte, RefusesADefaultCharacterForUtf8)
{
    if (quillmark::test::RunningUnderWine()) {
        GTEST_SKIP() << "Wine 8 converts and ignores lpUsedDefaultChar, against the documentation";
    }
    char buffer[8] = {};
    SetLastError(kNoError);
    BOOL used = FALSE;
    const int result = WideCharToMultiByte(CP_UTF8, 0, OLESTR("a"), 1, buffer, sizeof buffer, nullptr, &used);
    const DWORD error = GetLastError();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(error, ERROR_INVALID_PARAMETER);
}

TEST(CodePageConversion, BufferSizesAndTerminatedInput)
{
    // -1: the text ends at its NUL, which is converted and counted too.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "caf\xC3\xA9", -1, nullptr, 0), 5);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, OLESTR("caf\u00E9"), -1, nullptr, 0, nullptr, nullptr), 6);

    // "café" with its NUL: 5 UTF-16 units, 6 UTF-8 bytes.
    const struct {
        int capacity;
        int result;
        DWORD error;
    } wideSizes[] = {{5, 5, kNoError}, {6, 5, kNoError}, {4, 0, ERROR_INSUFFICIENT_BUFFER}},
      narrowSizes[] = {{6, 6, kNoError}, {7, 6, kNoError}, {5, 0, ERROR_INSUFFICIENT_BUFFER}};
    for (const auto& size : wideSizes) {
        SetLastError(kNoError);
        OLECHAR wide[8];
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "caf\xC3\xA9", -1, wide, size.capacity), size.result)
            << size.capacity;
        EXPECT_EQ(GetLastError(), size.error) << size.capacity;
    }
    for (const auto& size : narrowSizes) {
        SetLastError(kNoError);
        char narrow[8];
        EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, OLESTR("caf\u00E9"), -1, narrow, size.capacity, nullptr, nullptr),
                  size.result)
            << size.capacity;
        EXPECT_EQ(GetLastError(), size.error) << size.capacity;
    }

    SetLastError(kNoError);
    OLECHAR wide[4];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, wide, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(kNoError);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 4), 0); // no buffer but a size
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The code page is fixed at the first conversion, so each case runs in a fresh child process.
TEST(CodePageConversion, ProcessLocaleSelectsTheAnsiCodePage)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows takes the ANSI code page from the system's settings, not from the process's locale";
#else
    const std::filesystem::path locales = std::filesystem::temp_directory_path() / "quillmark-locale-test";
    std::filesystem::create_directories(locales);
    const std::string command =
        "localedef -c -i POSIX -f ISO-8859-1 '" + (locales / "test.ISO-8859-1").string() + "' >/dev/null 2>&1";
    const bool latin1Available =
        std::system(command.c_str()) >= 0 && std::filesystem::exists(locales / "test.ISO-8859-1");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* environment; // LC_ALL of the child
        bool programSelects;     // the child calls setlocale(LC_ALL, "") itself
        UINT expected;
        const char* eAcute; // U+00E9 in the expected page
    } cases[] = {
        {"C", false, CP_UTF8, "\xC3\xA9"}, // the classic locale counts as UTF-8
        {"C.UTF-8", false, CP_UTF8, "\xC3\xA9"},
        {"test.ISO-8859-1", false, 28591, "\xE9"}, // named by the environment only
        {"test.ISO-8859-1", true, 28591, "\xE9"},  // selected by the program
    };
    for (const auto& entry : cases) {
        if (entry.expected == 28591 && !latin1Available) {
            continue;
        }
        EXPECT_EXIT(
            {
                setenv("LOCPATH", locales.c_str(), 1);
                setenv("LC_ALL", entry.environment, 1);
                if (entry.programSelects && std::setlocale(LC_ALL, "") == nullptr)
                    std::_Exit(3);
                OLECHAR wide[2];
                const int length = static_cast<int>(std::strlen(entry.eAcute));
                const bool converted =
                    MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, entry.eAcute, length, wide, 2) == 1 &&
                    wide[0] == OLESTR('\u00E9');
                std::_Exit(GetACP() == entry.expected && converted ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << entry.environment << (entry.programSelects ? ", selected by the program" : "");
    }
    std::filesystem::remove_all(locales);
    if (!latin1Available) {
        GTEST_SKIP() << "localedef cannot build a Latin-1 locale here; only the UTF-8 cases ran";
    }
#endif
}

} // namespace
