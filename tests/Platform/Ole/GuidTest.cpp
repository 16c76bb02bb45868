/*
 * Checks the conversion between GUID structures and their braced text, both through the standard
 * COM calls and through GuidToString and GuidFromString. One sample value goes out to text and
 * back, and malformed texts are refused. The sixteen bytes of the sample differ from one another,
 * so a swapped field or byte would show.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/Ole.h"
#include "tests/Support/OleString.h"

namespace {

using quillmark::test::OleString;
constexpr GUID kSample = {0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};

TEST(Guid, StandardInterfaceIdentifiers)
{
    EXPECT_EQ(quillmark::ole::GuidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
    EXPECT_EQ(quillmark::ole::GuidToString(IID_IDispatch), "{00020400-0000-0000-C000-000000000046}");
    EXPECT_EQ(quillmark::ole::GuidToString(IID_IClassFactory), "{00000001-0000-0000-C000-000000000046}");
    EXPECT_FALSE(IsEqualGUID(IID_IUnknown, GUID_NULL));
    EXPECT_TRUE(IsEqualIID(IID_IDispatch, IID_IDispatch));
}

TEST(Guid, RoundTripsThroughTheRegistryForm)
{
    // The text has 38 characters: 32 digits, four hyphens and two braces. With the NUL that makes
    // 39, and the returned count includes the NUL.
    OLECHAR text[39];
    ASSERT_EQ(StringFromGUID2(kSample, text, 39), 39);
    EXPECT_EQ(OleString(text), OLESTR("{0123ABCD-4567-89EF-FEDC-BA9876543210}"));
    CLSID back{};
    ASSERT_EQ(CLSIDFromString(text, &back), S_OK);
    EXPECT_TRUE(back == kSample);
    IID lower{};
    ASSERT_EQ(IIDFromString(OLESTR("{0123abcd-4567-89ef-fedc-ba9876543210}"), &lower), S_OK);
    EXPECT_TRUE(lower == kSample);
    EXPECT_EQ(StringFromGUID2(kSample, text, 38), 0); // no room for the NUL
}

TEST(Guid, RefusesTextsThatAreNotGuids)
{
    // In turn: empty, no braces, one digit short, a hyphen out of place, a G among the digits, a
    // character after the closing brace, round brackets.
    for (const char* text : {"", "0123ABCD-4567-89EF-FEDC-BA9876543210", "{0123ABCD-4567-89EF-FEDC-BA987654321}",
                             "{0123ABCD-4567-89EF-FEDCBA9876543210-}", "{0123ABCG-4567-89EF-FEDC-BA9876543210}",
                             "{0123ABCD-4567-89EF-FEDC-BA9876543210}x", "(0123ABCD-4567-89EF-FEDC-BA9876543210)"}) {
        EXPECT_FALSE(quillmark::ole::GuidFromString(text).has_value()) << text;
    }
    IID iid{};
    EXPECT_EQ(IIDFromString(OLESTR("not a guid"), &iid), E_INVALIDARG);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromString(OLESTR("{0123ABCD}"), &clsid), CO_E_CLASSSTRING); // nor a registered ProgID
    EXPECT_EQ(CLSIDFromString(OLESTR("x"), nullptr), E_INVALIDARG);
}

} // namespace
