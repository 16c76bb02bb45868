#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Ole/Ole.h"

namespace {

constexpr DWORD kNoError = 0xDEADBEEF;  // marks "the routine did not set an error"

struct Decoding {
  const char* name;
  UINT codePage;
  DWORD flags;
  std::string bytes;
  std::u16string expected;  // empty when the conversion fails
  DWORD error;
};

std::u16string Decode(const Decoding& aCase, int& aResult) {
  SetLastError(kNoError);
  const int size = static_cast<int>(aCase.bytes.size());
  const int needed =
      MultiByteToWideChar(aCase.codePage, aCase.flags, aCase.bytes.data(), size, nullptr, 0);
  std::u16string text(needed > 0 ? static_cast<std::size_t>(needed) : 0, u'\0');
  aResult = needed > 0 ? MultiByteToWideChar(aCase.codePage, aCase.flags, aCase.bytes.data(), size,
                                             text.data(), needed)
                       : needed;
  return text;
}

TEST(MultiByteToWideChar, ConvertsAndReportsInvalidInputAsWindowsDoes) {
  const std::u16string fffd(1, u'\xFFFD');
  const Decoding cases[] = {
      {"ascii", CP_UTF8, 0, "Sheet1", u"Sheet1", kNoError},
      {"two-byte", CP_UTF8, 0, "caf\xC3\xA9", u"caf\u00E9", kNoError},
      {"four-byte gives a pair", CP_UTF8, 0, "\xF0\x9F\x98\x80", u"\U0001F600", kNoError},
      {"embedded NUL kept", CP_UTF8, 0, std::string("a\0b", 3), std::u16string(u"a\0b", 3), kNoError},
      {"stray continuation", CP_UTF8, 0, "a\x80z", u"a" + fffd + u"z", kNoError},
      {"overlong form", CP_UTF8, 0, "\xC0\xAF", fffd + fffd, kNoError},
      {"encoded surrogate", CP_UTF8, 0, "\xED\xA0\x80", fffd + fffd + fffd, kNoError},
      {"above U+10FFFF", CP_UTF8, 0, "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd, kNoError},
      {"truncated at end", CP_UTF8, 0, "x\xE2\x82", u"x" + fffd, kNoError},
      {"strict refuses", CP_UTF8, MB_ERR_INVALID_CHARS, "a\x80", u"", ERROR_NO_UNICODE_TRANSLATION},
      {"strict accepts valid", CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3\xA9", u"\u00E9", kNoError},
      {"1252 euro and undefined byte", 1252, MB_PRECOMPOSED, "\x80\x81\xE9", u"\u20AC\u0081\u00E9", kNoError},
      {"ISO-8859-1 is the identity", 28591, 0, "\x80\xE9", u"\u0080\u00E9", kNoError},
      {"ISO-8859-15 euro", 28605, 0, "\xA4\xBC", u"\u20AC\u0152", kNoError},
      {"unknown code page", 12345, 0, "a", u"", ERROR_INVALID_PARAMETER},
      {"unknown flag", CP_UTF8, 0x1000, "a", u"", ERROR_INVALID_FLAGS},
      {"precomposed with composite", CP_UTF8, MB_PRECOMPOSED | MB_COMPOSITE, "a", u"", ERROR_INVALID_FLAGS},
      {"empty input", CP_UTF8, 0, "", u"", ERROR_INVALID_PARAMETER},
  };
  for (const Decoding& decoding : cases) {
    int result = 0;
    const std::u16string text = Decode(decoding, result);
    EXPECT_EQ(text, decoding.expected) << decoding.name;
    EXPECT_EQ(result, static_cast<int>(decoding.expected.size())) << decoding.name;
    EXPECT_EQ(GetLastError(), decoding.error) << decoding.name;
  }
}

struct Encoding {
  const char* name;
  UINT codePage;
  DWORD flags;
  std::u16string text;
  std::string expected;  // empty when the conversion fails
  DWORD error;
  bool usedDefault;
};

TEST(WideCharToMultiByte, ConvertsAndReportsUnmappableTextAsWindowsDoes) {
  const Encoding cases[] = {
      {"two-byte", CP_UTF8, 0, u"caf\u00E9", "caf\xC3\xA9", kNoError, false},
      {"pair gives four bytes", CP_UTF8, 0, u"\U0001F600", "\xF0\x9F\x98\x80", kNoError, false},
      {"lone surrogate replaced", CP_UTF8, 0, u"a\xD800z", "a\xEF\xBF\xBDz", kNoError, false},
      {"lone surrogate refused", CP_UTF8, WC_ERR_INVALID_CHARS, u"\xDC00", "", ERROR_NO_UNICODE_TRANSLATION, false},
      {"composite check is accepted", CP_UTF8, WC_COMPOSITECHECK, u"\u00E9", "\xC3\xA9", kNoError, false},
      {"1252 euro", 1252, WC_COMPOSITECHECK, u"\u20AC\u00E9", "\x80\xE9", kNoError, false},
      {"1252 default character", 1252, 0, u"a\u0100\U0001F600", "a??", kNoError, true},
      {"ISO-8859-1 default character", 28591, 0, u"\u20AC", "?", kNoError, true},
      {"strictness is for UTF-8 only", 1252, WC_ERR_INVALID_CHARS, u"a", "", ERROR_INVALID_FLAGS, false},
      {"unknown code page", 12345, 0, u"a", "", ERROR_INVALID_PARAMETER, false},
  };
  for (const Encoding& encoding : cases) {
    SetLastError(kNoError);
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultPointer = encoding.codePage != CP_UTF8 ? &usedDefault : nullptr;
    const int length = static_cast<int>(encoding.text.size());
    char buffer[32] = {};
    const int result = WideCharToMultiByte(encoding.codePage, encoding.flags, encoding.text.data(),
                                           length, buffer, sizeof buffer, nullptr, usedDefaultPointer);
    EXPECT_EQ(std::string(buffer, result > 0 ? static_cast<std::size_t>(result) : 0), encoding.expected)
        << encoding.name;
    EXPECT_EQ(GetLastError(), encoding.error) << encoding.name;
    EXPECT_EQ(usedDefault == TRUE, encoding.usedDefault) << encoding.name;
  }
}

TEST(WideCharToMultiByte, TakesTheCallersDefaultCharacterButNoneForUtf8) {
  char buffer[8] = {};
  const char star = '*';
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u0100", 1, buffer, sizeof buffer, &star, nullptr), 1);
  EXPECT_EQ(buffer[0], '*');
  SetLastError(kNoError);
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, buffer, sizeof buffer, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CodePageConversion, BufferSizesAndTerminatedInput) {
  // -1: the text ends at its NUL, which is converted and counted too.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "caf\xC3\xA9", -1, nullptr, 0), 5);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"caf\u00E9", -1, nullptr, 0, nullptr, nullptr), 6);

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
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"caf\u00E9", -1, narrow, size.capacity, nullptr, nullptr),
              size.result)
        << size.capacity;
    EXPECT_EQ(GetLastError(), size.error) << size.capacity;
  }

  SetLastError(kNoError);
  OLECHAR wide[4];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, wide, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(kNoError);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 4), 0);  // no buffer but a size
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The code page is fixed at the first conversion, so each case runs in a fresh child process.
TEST(CodePageConversion, ProcessLocaleSelectsTheAnsiCodePage) {
  const std::filesystem::path locales = std::filesystem::temp_directory_path() / "quillmark-locale-test";
  std::filesystem::create_directories(locales);
  const std::string command = "localedef -c -i POSIX -f ISO-8859-1 '" + (locales / "test.ISO-8859-1").string() +
                              "' >/dev/null 2>&1";
  const bool latin1Available =
      std::system(command.c_str()) >= 0 && std::filesystem::exists(locales / "test.ISO-8859-1");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* environment;  // LC_ALL of the child
    bool programSelects;      // the child calls setlocale(LC_ALL, "") itself
    UINT expected;
    const char* eAcute;       // U+00E9 in the expected page
  } cases[] = {
      {"C", false, CP_UTF8, "\xC3\xA9"},  // the classic locale counts as UTF-8
      {"C.UTF-8", false, CP_UTF8, "\xC3\xA9"},
      {"test.ISO-8859-1", false, 28591, "\xE9"},  // named by the environment only
      {"test.ISO-8859-1", true, 28591, "\xE9"},   // selected by the program
  };
  for (const auto& entry : cases) {
    if (entry.expected == 28591 && !latin1Available) {
      continue;
    }
    EXPECT_EXIT(
        {
          setenv("LOCPATH", locales.c_str(), 1);
          setenv("LC_ALL", entry.environment, 1);
          if (entry.programSelects && std::setlocale(LC_ALL, "") == nullptr) std::_Exit(3);
          OLECHAR wide[2];
          const int length = static_cast<int>(std::strlen(entry.eAcute));
          const bool converted = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, entry.eAcute, length, wide, 2) == 1 &&
                                 wide[0] == u'\u00E9';
          std::_Exit(GetACP() == entry.expected && converted ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << entry.environment << (entry.programSelects ? ", selected by the program" : "");
  }
  std::filesystem::remove_all(locales);
  if (!latin1Available) {
    GTEST_SKIP() << "localedef cannot build a Latin-1 locale here; only the UTF-8 cases ran";
  }
}

}  // namespace
