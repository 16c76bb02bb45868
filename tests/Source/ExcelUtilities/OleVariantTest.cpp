/*
 * Checks how native values are packed into the VARIANTs sent to the server, and who owns what they
 * hold. Tables pair a value with the kind and the raw content it must have, read through Raw() so
 * that no conversion can hide a wrong kind. Ownership is observed from outside: texts by comparing
 * BSTR addresses, objects by the reference count of a RecordingDispatch, which starts at one for
 * the test's own reference.
 */
#include "Source/ExcelUtilities/OleVariant.h"

#include "tests/Support/RawVariant.h"
#include "tests/Support/RecordingDispatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace quillmark::test;

using quillmark::test::BstrText;
using quillmark::test::RawVariant;

namespace {

TEST(OleVariantTest, NewValueIsEmpty)
{
    EXPECT_EQ(OleVariant().Type(), VT_EMPTY);
    EXPECT_EQ(Variant().Type(), VT_EMPTY);
}

// Integers of either sign become VT_I4 and singles become VT_R8. An unsigned colour keeps its
// bits: 0x80000000 is stored as the lowest LONG, written -2147483647 - 1 because 2147483648 does
// not fit an int. True is stored as 1, not as the -1 of VARIANT_TRUE. The single 0.1 widens to
// exactly the double listed, not to the double nearest 0.1.
TEST(OleVariantTest, NativeKindsBecomeTheKindsTheServerExpects)
{
    struct Case {
        const char* Name;
        OleVariant Value;
        VARTYPE Type;
        std::function<void(const VARIANT&)> Check;
    };
    const std::vector<Case> cases{
        {"int8 10", OleVariant::FromInt32(std::int8_t{10}), VT_I4, [](const VARIANT& v) { EXPECT_EQ(v.lVal, 10); }},
        {"int32 -7", OleVariant::FromInt32(-7), VT_I4, [](const VARIANT& v) { EXPECT_EQ(v.lVal, -7); }},
        {"colour 0xFF0000", OleVariant::FromUInt32(0xFF0000u), VT_I4,
         [](const VARIANT& v) { EXPECT_EQ(v.lVal, 16711680); }},
        {"colour 0x80000000", OleVariant::FromUInt32(0x80000000u), VT_I4,
         [](const VARIANT& v) { EXPECT_EQ(v.lVal, -2147483647 - 1); }},
        {"true", OleVariant::FromBool(true), VT_BOOL, [](const VARIANT& v) { EXPECT_EQ(v.boolVal, 1); }},
        {"false", OleVariant::FromBool(false), VT_BOOL, [](const VARIANT& v) { EXPECT_EQ(v.boolVal, 0); }},
        {"single 60", OleVariant::FromSingle(60.0f), VT_R8, [](const VARIANT& v) { EXPECT_EQ(v.dblVal, 60.0); }},
        {"single 0.1", OleVariant::FromSingle(0.1f), VT_R8,
         [](const VARIANT& v) { EXPECT_EQ(v.dblVal, 0.100000001490116119384765625); }},
        {"text", OleVariant::FromString("=A1+10"), VT_BSTR,
         [](const VARIANT& v) { EXPECT_EQ(BstrText(v), OLESTR("=A1+10")); }},
        // The table holds copies: a copy of the null BSTR is an allocated empty one (VariantCopy).
        {"empty text", OleVariant::FromString(""), VT_BSTR,
         [](const VARIANT& v) { EXPECT_EQ(SysStringLen(v.bstrVal), 0u); }},
        {"null", OleVariant::Null(), VT_NULL, [](const VARIANT&) {}},
        {"expected int8 10", OleVariant::CopyOf(Variant::FromInt8(10).Raw()), VT_I1,
         [](const VARIANT& v) { EXPECT_EQ(v.cVal, 10); }},
        {"Variant null", OleVariant::CopyOf(Variant::Null().Raw()), VT_NULL, [](const VARIANT&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Value.Type(), c.Type);
        c.Check(c.Value.Raw());
    }
    // Made in place and not copied, so the null BSTR is still visible. COM reads a null BSTR as a
    // text of length zero, which is why both forms are valid.
    const OleVariant empty = OleVariant::FromString("");
    EXPECT_EQ(empty.Raw().bstrVal, nullptr); // as made, the COM empty string
}

TEST(OleVariantTest, AssignmentFromNativeKindsReplacesTheHeldValue)
{
    // Starts with a text, so the first assignment has to give up a BSTR and change the kind as
    // well.
    OleVariant value = OleVariant::FromString("held text");
    value = 20;
    EXPECT_EQ(value.Type(), VT_I4);
    EXPECT_EQ(value.Raw().lVal, 20);
    value = 0xFF000000u;
    EXPECT_EQ(value.Raw().lVal, static_cast<LONG>(0xFF000000u));
    value = true;
    EXPECT_EQ(value.Raw().boolVal, 1);
    value = 12.5f;
    EXPECT_EQ(value.Raw().dblVal, 12.5);
    // A literal needs an assignment of its own for character pointers: by the language rules a
    // pointer converts to bool before it converts to std::string, and the value would become
    // VT_BOOL.
    value = "Sheet1";
    EXPECT_EQ(BstrText(value.Raw()), OLESTR("Sheet1"));
    value = std::string();
    EXPECT_EQ(value.Type(), VT_BSTR);
    EXPECT_EQ(value.Raw().bstrVal, nullptr);
}

// The counts in order: 1 for the test, 2 with held, 3 with the copy asVariant, still 3 after the
// move, 2 once moved is overwritten with 1, and 1 when the block has ended. A moved-from value is
// VT_EMPTY, so its destructor has nothing to release.
TEST(OleVariantTest, CopiesDuplicateTextsAndCountReferencesMovesTransfer)
{
    const OleVariant text = OleVariant::FromString("abc");
    const OleVariant copy = text;
    EXPECT_NE(copy.Raw().bstrVal, text.Raw().bstrVal);
    EXPECT_EQ(BstrText(copy.Raw()), OLESTR("abc"));

    auto object = RecordingDispatch::Create();
    {
        OleVariant held = OleVariant::FromDispatch(object.Get());
        EXPECT_EQ(object->RefCount(), 2u);
        Variant asVariant = held; // an OleVariant is a Variant
        EXPECT_EQ(object->RefCount(), 3u);
        OleVariant moved = std::move(held);
        EXPECT_EQ(held.Type(), VT_EMPTY);
        EXPECT_EQ(object->RefCount(), 3u);
        moved = 1;
        EXPECT_EQ(object->RefCount(), 2u);
    }
    EXPECT_EQ(object->RefCount(), 1u);
}

TEST(OleVariantTest, AVariantIndexIsSentByTheIndexRule)
{
    // Declared before the table because the byref case stores its address, which must stay valid
    // until the case has been converted.
    VARIANT referenced;
    VariantInit(&referenced);
    referenced.vt = VT_I4;
    referenced.lVal = 42;

    struct Case {
        const char* Name;
        Variant Index;
        VARTYPE Type;
        std::function<void(const VARIANT&)> Check;
    };
    // Integer kinds other than I2 go out as VT_I4 when the number fits and as VT_I8 when it does
    // not: UI4 7 is I4, UI4 4294967295 is I8. UI8 2^63 is one past the largest I8 and becomes a
    // double, which holds that power of two exactly. I2, R8 and BSTR keep their kind, and a
    // reference to a variant is followed to its value, here 42.
    const std::vector<Case> cases{
        {"I1", Variant::FromInt8(-2), VT_I4, [](const VARIANT& v) { EXPECT_EQ(v.lVal, -2); }},
        {"UI1", RawVariant::UI1(200), VT_I4, [](const VARIANT& v) { EXPECT_EQ(v.lVal, 200); }},
        {"UI2", RawVariant::UI2(65535), VT_I4, [](const VARIANT& v) { EXPECT_EQ(v.lVal, 65535); }},
        {"UI4 fitting", RawVariant::UI4(7), VT_I4, [](const VARIANT& v) { EXPECT_EQ(v.lVal, 7); }},
        {"UI4 too large", RawVariant::UI4(0xFFFFFFFFu), VT_I8,
         [](const VARIANT& v) { EXPECT_EQ(v.llVal, 4294967295LL); }},
        {"I8 fitting", RawVariant::I8(-5), VT_I4, [](const VARIANT& v) { EXPECT_EQ(v.lVal, -5); }},
        {"I8 too large", RawVariant::I8(1LL << 40), VT_I8, [](const VARIANT& v) { EXPECT_EQ(v.llVal, 1LL << 40); }},
        {"UI8 2^62", RawVariant::UI8(1ULL << 62), VT_I8, [](const VARIANT& v) { EXPECT_EQ(v.llVal, 1LL << 62); }},
        {"UI8 2^63", RawVariant::UI8(1ULL << 63), VT_R8,
         [](const VARIANT& v) { EXPECT_EQ(v.dblVal, 9223372036854775808.0); }},
        {"I2 kept", RawVariant::I2(-3), VT_I2, [](const VARIANT& v) { EXPECT_EQ(v.iVal, -3); }},
        {"R8 kept", RawVariant::R8(2.5), VT_R8, [](const VARIANT& v) { EXPECT_EQ(v.dblVal, 2.5); }},
        {"BSTR kept", RawVariant::Text("Sheet1"), VT_BSTR,
         [](const VARIANT& v) { EXPECT_EQ(BstrText(v), OLESTR("Sheet1")); }},
        {"byref variant", RawVariant::Built(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { v.pvarVal = &referenced; }), VT_I4,
         [](const VARIANT& v) { EXPECT_EQ(v.lVal, 42); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const OleVariant sent = OleVariant::FromVariant(c.Index);
        EXPECT_EQ(sent.Type(), c.Type);
        c.Check(sent.Raw());
    }

    const OleVariant text = RawVariant::Text("Sheet1");
    EXPECT_NE(OleVariant::FromVariant(text).Raw().bstrVal, text.Raw().bstrVal) << "the BSTR is duplicated";
    auto object = RecordingDispatch::Create();
    {
        const OleVariant held = RawVariant::Dispatch(object.Get());
        const OleVariant sent = OleVariant::FromVariant(held);
        EXPECT_EQ(sent.Raw().pdispVal, object.Get());
        // One reference each for object, held and sent: the conversion takes its own and leaves
        // the source's alone.
        EXPECT_EQ(object->RefCount(), 3u);
    }
    EXPECT_EQ(object->RefCount(), 1u);
}

} // namespace
