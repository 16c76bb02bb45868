#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Platform/Ole/Ole.h"

namespace {

using quillmark::ole::UniqueBstr;

std::uint32_t BytePrefixOf(BSTR aString) {
  std::uint32_t count = 0;
  std::memcpy(&count, reinterpret_cast<const char*>(aString) - 4, 4);
  return count;
}

TEST(Bstr, CarriesItsByteCountBeforeAndANulCharacterAfterTheText) {
  UniqueBstr text(SysAllocString(u"Sheet1"));
  ASSERT_TRUE(text);
  EXPECT_EQ(BytePrefixOf(text.Get()), 12u);
  EXPECT_EQ(text.Get()[6], u'\0');
  EXPECT_EQ(SysStringLen(text.Get()), 6u);
  EXPECT_EQ(SysStringByteLen(text.Get()), 12u);
  EXPECT_EQ(std::u16string(text.Get()), u"Sheet1");
}

TEST(Bstr, KeepsEmbeddedNulsAndCountsThem) {
  const OLECHAR source[] = {u'a', u'\0', u'b'};
  UniqueBstr text(SysAllocStringLen(source, 3));
  ASSERT_TRUE(text);
  EXPECT_EQ(SysStringLen(text.Get()), 3u);
  EXPECT_EQ(text.Get()[2], u'b');
  EXPECT_EQ(text.Get()[3], u'\0');
}

TEST(Bstr, NullAndEmptyStrings) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);  // allowed, does nothing

  UniqueBstr empty(SysAllocString(u""));
  ASSERT_TRUE(empty);  // an empty BSTR is not the null BSTR
  EXPECT_EQ(SysStringLen(empty.Get()), 0u);
  EXPECT_EQ(empty.Get()[0], u'\0');

  UniqueBstr blank(SysAllocStringLen(nullptr, 4));  // room for four characters, zeroed
  ASSERT_TRUE(blank);
  EXPECT_EQ(SysStringLen(blank.Get()), 4u);
  EXPECT_EQ(blank.Get()[0], u'\0');
}

TEST(Bstr, ByteLengthStringsMayHaveAnOddNumberOfBytes) {
  UniqueBstr bytes(SysAllocStringByteLen("abc", 3));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(SysStringByteLen(bytes.Get()), 3u);
  EXPECT_EQ(SysStringLen(bytes.Get()), 1u);
  EXPECT_EQ(std::memcmp(bytes.Get(), "abc", 3), 0);
  EXPECT_EQ(reinterpret_cast<const char*>(bytes.Get())[3], '\0');
}

TEST(Bstr, RefusesLengthsBeyondThirtyTwoBits) {
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFF), nullptr);
  EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFF), nullptr);
}

TEST(Bstr, ReallocationMayTakeItsTextFromTheStringItReplaces) {
  BSTR text = SysAllocString(u"Workbook");
  ASSERT_EQ(SysReAllocStringLen(&text, text + 4, 4), TRUE);
  EXPECT_EQ(std::u16string(text), u"book");
  ASSERT_EQ(SysReAllocString(&text, u"Range"), TRUE);
  EXPECT_EQ(SysStringLen(text), 5u);
  SysFreeString(text);
  EXPECT_EQ(SysReAllocString(nullptr, u"x"), FALSE);
}

TEST(UniqueBstr, FreesWhatItHoldsAndHandsOverOnRelease) {
  UniqueBstr first(SysAllocString(u"one"));
  UniqueBstr second(std::move(first));
  EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): moved-from is empty by contract
  second.Reset(SysAllocString(u"two"));  // frees "one"
  EXPECT_EQ(std::u16string(second.Get()), u"two");
  BSTR released = second.Release();
  EXPECT_FALSE(second);
  SysFreeString(released);
  UniqueBstr copy = UniqueBstr::Copy(u"abc", 2);
  EXPECT_EQ(std::u16string(copy.Get()), u"ab");
  EXPECT_FALSE(UniqueBstr::Copy(u"", 0));  // no characters: the null BSTR
}

}  // namespace
