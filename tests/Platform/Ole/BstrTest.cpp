/*
 * Checks the BSTR allocation functions and their owning wrapper UniqueBstr against the memory
 * layout callers rely on: a byte count before the text, the text itself, then a NUL. The early
 * tests allocate through the wrapper, so a failed check still frees the string. The reallocation
 * test holds a raw BSTR instead, because those functions replace the pointer through its address,
 * and it must free the last string itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Platform/Ole/Ole.h"
#include "tests/Support/OleString.h"

namespace {

using quillmark::ole::UniqueBstr;
using quillmark::test::OleString;

std::uint32_t BytePrefixOf(BSTR aString)
{
    std::uint32_t count = 0;
    // The count occupies the four bytes just before the address a BSTR points to, so the argument
    // must not be null.
    std::memcpy(&count, reinterpret_cast<const char*>(aString) - 4, 4);
    return count;
}

TEST(Bstr, CarriesItsByteCountBeforeAndANulCharacterAfterTheText)
{
    UniqueBstr text(SysAllocString(OLESTR("Sheet1")));
    ASSERT_TRUE(text);
    // Six characters of two bytes each make 12; neither the terminator nor the prefix is counted.
    EXPECT_EQ(BytePrefixOf(text.Get()), 12u);
    EXPECT_EQ(text.Get()[6], OLESTR('\0'));
    EXPECT_EQ(SysStringLen(text.Get()), 6u);
    EXPECT_EQ(SysStringByteLen(text.Get()), 12u);
    EXPECT_EQ(OleString(text.Get()), OLESTR("Sheet1"));
}

TEST(Bstr, KeepsEmbeddedNulsAndCountsThem)
{
    const OLECHAR source[] = {OLESTR('a'), OLESTR('\0'), OLESTR('b')};
    // The explicit length is what carries the text past its inner NUL, and the source needs no
    // terminator of its own.
    UniqueBstr text(SysAllocStringLen(source, 3));
    ASSERT_TRUE(text);
    EXPECT_EQ(SysStringLen(text.Get()), 3u);
    EXPECT_EQ(text.Get()[2], OLESTR('b'));
    EXPECT_EQ(text.Get()[3], OLESTR('\0'));
}

TEST(Bstr, NullAndEmptyStrings)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr); // allowed, does nothing

    UniqueBstr empty(SysAllocString(OLESTR("")));
    ASSERT_TRUE(empty); // an empty BSTR is not the null BSTR
    EXPECT_EQ(SysStringLen(empty.Get()), 0u);
    EXPECT_EQ(empty.Get()[0], OLESTR('\0'));

    UniqueBstr blank(SysAllocStringLen(nullptr, 4)); // room for four characters, zeroed
    ASSERT_TRUE(blank);
    EXPECT_EQ(SysStringLen(blank.Get()), 4u);
    EXPECT_EQ(blank.Get()[0], OLESTR('\0'));
}

TEST(Bstr, ByteLengthStringsMayHaveAnOddNumberOfBytes)
{
    UniqueBstr bytes(SysAllocStringByteLen("abc", 3));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(SysStringByteLen(bytes.Get()), 3u);
    // The character length is the byte length halved and rounded down: 3 bytes give 1.
    EXPECT_EQ(SysStringLen(bytes.Get()), 1u);
    EXPECT_EQ(std::memcmp(bytes.Get(), "abc", 3), 0);
    EXPECT_EQ(reinterpret_cast<const char*>(bytes.Get())[3], '\0');
}

TEST(Bstr, RefusesLengthsBeyondThirtyTwoBits)
{
    // The text alone would take 0xFFFFFFFE bytes, which still fits 32 bits, but adding the prefix
    // and the terminator does not.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFF), nullptr);
    EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFF), nullptr);
}

TEST(Bstr, ReallocationMayTakeItsTextFromTheStringItReplaces)
{
    BSTR text = SysAllocString(OLESTR("Workbook"));
    // The source points into the string being replaced, so its characters must be copied before
    // the old block is freed. Skipping four characters of "Workbook" leaves "book".
    ASSERT_EQ(SysReAllocStringLen(&text, text + 4, 4), TRUE);
    EXPECT_EQ(OleString(text), OLESTR("book"));
    ASSERT_EQ(SysReAllocString(&text, OLESTR("Range")), TRUE);
    EXPECT_EQ(SysStringLen(text), 5u);
    ASSERT_EQ(SysReAllocString(&text, nullptr), TRUE); // no text: the null BSTR
    EXPECT_EQ(text, nullptr);
    ASSERT_EQ(SysReAllocStringLen(&text, nullptr, 2), TRUE); // room for two characters
    EXPECT_EQ(SysStringLen(text), 2u);
    SysFreeString(text);
    // Here the address of the BSTR variable is null, not the string in it, so there is nowhere to
    // store a result.
    EXPECT_EQ(SysReAllocString(nullptr, OLESTR("x")), FALSE);
}

TEST(UniqueBstr, FreesWhatItHoldsAndHandsOverOnRelease)
{
    UniqueBstr first(SysAllocString(OLESTR("one")));
    UniqueBstr second(std::move(first));
    EXPECT_FALSE(first);                         // NOLINT(bugprone-use-after-move): moved-from is empty by contract
    second.Reset(SysAllocString(OLESTR("two"))); // frees "one"
    EXPECT_EQ(OleString(second.Get()), OLESTR("two"));
    BSTR released = second.Release();
    EXPECT_FALSE(second);
    SysFreeString(released);
    UniqueBstr copy = UniqueBstr::Copy(OLESTR("abc"), 2);
    EXPECT_EQ(OleString(copy.Get()), OLESTR("ab"));
    EXPECT_FALSE(UniqueBstr::Copy(OLESTR(""), 0)); // no characters: the null BSTR
}

} // namespace
