/*
 * Pins down the byte layout of VARIANT and what VariantClear, VariantCopy and VariantCopyInd do
 * with strings, interfaces and references. CountingObject makes ownership visible through its
 * count and the flag it sets when destroyed; it starts without a reference, so a test adds the
 * first one itself. A plain VARIANT stands where a test clears by hand or nothing is owned, a
 * UniqueVariant where the value has to be freed at the end of the scope.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/Ole/Ole.h"
#include "tests/Platform/Ole/CountingObject.h"
#include "tests/Support/OleString.h"
#include "tests/Support/RunningUnderWine.h"

namespace {

using quillmark::ole::UniqueVariant;
using quillmark::test::CountingObject;
using quillmark::test::OleString;

// Sixteen bytes as on 32-bit Windows; 64-bit Windows makes it 24, for the two pointers of a record.
TEST(Variant, HasTheSixteenByteLayoutWithTheValueAtByteEight)
{
    VARIANT value;
    // Clears the padding and unused bytes too, since the whole structure is copied out below.
    std::memset(&value, 0, sizeof value);
    value.vt = VT_I4;
    value.lVal = 0x11223344;
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
#ifdef _WIN64
    EXPECT_EQ(sizeof(VARIANT), 24u);
#else
    EXPECT_EQ(sizeof(VARIANT), 16u);
#endif
    // vt takes the first two bytes, and on a little-endian machine its low byte, which holds
    // VT_I4, comes first.
    EXPECT_EQ(bytes[0], VT_I4);
    std::int32_t atEight = 0;
    std::memcpy(&atEight, bytes + 8, 4);
    EXPECT_EQ(atEight, 0x11223344);

    // DECIMAL overlays all sixteen bytes: its first word is where vt lives.
    value.decVal.Lo64 = 7;
    value.vt = VT_DECIMAL;
    EXPECT_EQ(value.decVal.wReserved, VT_DECIMAL);
    EXPECT_EQ(value.decVal.Lo64, 7u);
}

TEST(VariantClear, FreesTheStringAndReleasesTheInterfaceItOwns)
{
    bool destroyed = false;
    auto* object = new CountingObject(destroyed);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_DISPATCH;
    value.pdispVal = object;
    // This single reference belongs to the VARIANT, so the clear takes the count from 1 to 0 and
    // the object destroys itself.
    object->AddRef();
    ASSERT_EQ(VariantClear(&value), S_OK);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(value.vt, VT_EMPTY);

    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(OLESTR("owned")); // a leak here shows under the leak checker
    ASSERT_EQ(VariantClear(&value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);

    value.vt = VT_UNKNOWN;
    value.punkVal = nullptr; // a null interface is allowed
    EXPECT_EQ(VariantClear(&value), S_OK);
}

TEST(VariantClear, LeavesWhatAReferencePointsAtAlone)
{
    bool destroyed = false;
    auto* object = new CountingObject(destroyed);
    object->AddRef();
    IDispatch* held = object;
    BSTR text = SysAllocString(OLESTR("kept"));
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_BSTR;
    // inner takes over the string, so the one VariantClear at the end frees it; text remains a
    // second name for the same BSTR.
    inner.bstrVal = text;

    const struct {
        VARTYPE type;
        void* target;
    } references[] = {{VT_DISPATCH | VT_BYREF, &held}, {VT_BSTR | VT_BYREF, &text}, {VT_VARIANT | VT_BYREF, &inner}};
    // With VT_BYREF the VARIANT holds an address and owns nothing. Clearing empties the VARIANT
    // itself, while the object keeps its count of 1 and the string stays readable.
    for (const auto& reference : references) {
        VARIANT value;
        value.vt = reference.type;
        value.byref = reference.target;
        EXPECT_EQ(VariantClear(&value), S_OK) << reference.type;
        EXPECT_EQ(value.vt, VT_EMPTY);
    }
    EXPECT_EQ(object->RefCount(), 1u);
    EXPECT_EQ(OleString(text), OLESTR("kept"));
    EXPECT_EQ(inner.vt, VT_BSTR);
    VariantClear(&inner);
    object->Release();
}

// 1234 is no valid pointer, so VariantClear has to judge the kind before it follows the value. A
// refused VARIANT keeps its kind.
void ExpectClearRefuses(VARTYPE aType)
{
    VARIANT value;
    value.vt = aType;
    value.llVal = 1234;
    EXPECT_EQ(VariantClear(&value), DISP_E_BADVARTYPE) << aType;
    EXPECT_EQ(value.vt, aType);
}

TEST(VariantClear, RefusesKindsThatAreNoneAndLeavesThemUntouched)
{
    // Numbers that belong to no kind, flags a VARIANT may not carry, and references to or arrays
    // of the kinds that have no value.
    for (VARTYPE type :
         {VARTYPE(15), VARTYPE(32), VARTYPE(VT_VECTOR | VT_I4), VARTYPE(VT_EMPTY | VT_BYREF),
          VARTYPE(VT_NULL | VT_BYREF), VARTYPE(VT_RESERVED | VT_I4), VARTYPE(0x0FFF), VARTYPE(VT_ARRAY | VT_NULL)}) {
        ExpectClearRefuses(type);
    }
}

// "E_INVALIDARG: One of the arguments is not valid."
TEST(VariantClear, RefusesANullVariant)
{
    if (quillmark::test::RunningUnderWine()) {
        GTEST_SKIP() << "Wine 8 reads through the null pointer and crashes";
    }
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

// VT_VARIANT is a kind for references, arrays and property sets only ("VT_VARIANT ... [T][P][S]
// ... VARIANT*": never a VARIANT's own kind without VT_BYREF).
TEST(VariantClear, RefusesAVariantKindWithoutReference)
{
    if (quillmark::test::RunningUnderWine()) {
        GTEST_SKIP() << "Wine 8 clears a VARIANT of kind VT_VARIANT, against the documentation";
    }
    ExpectClearRefuses(VT_VARIANT);
}

TEST(VariantClear, ThisLayerRefusesRecordsItDoesNotStore)
{
#ifdef _WIN32
    GTEST_SKIP() << "the system stores records";
#else
    // VT_RECORD is a genuine kind, so this refusal is a limit of this layer and not a rule of COM.
    ExpectClearRefuses(VT_RECORD);
#endif
}

TEST(VariantCopy, DuplicatesStringsAndAddsAReferenceToInterfaces)
{
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    // The NUL in the middle tells the stored length from a search for the end: a copy made by the
    // latter would have length 1, not 3.
    const OLECHAR withNul[] = {OLESTR('x'), OLESTR('\0'), OLESTR('y')};
    source.bstrVal = SysAllocStringLen(withNul, 3);
    UniqueVariant copy;
    ASSERT_EQ(VariantCopy(copy.Get(), &source), S_OK);
    EXPECT_EQ(copy->vt, VT_BSTR);
    EXPECT_NE(copy->bstrVal, source.bstrVal);
    ASSERT_EQ(SysStringLen(copy->bstrVal), 3u);
    EXPECT_EQ(copy->bstrVal[2], OLESTR('y'));
    // Frees the string and leaves VT_EMPTY, so source can be filled again for the interface.
    VariantClear(&source);

    bool destroyed = false;
    auto* object = new CountingObject(destroyed);
    source.vt = VT_DISPATCH;
    source.pdispVal = object;
    object->AddRef();
    ASSERT_EQ(VariantCopy(copy.Get(), &source), S_OK); // also frees the string copied before
    EXPECT_EQ(object->RefCount(), 2u);
    // The count falls from 2 to 1. The reference added by the copy keeps the object alive until
    // copy.Clear().
    VariantClear(&source);
    EXPECT_FALSE(destroyed);
    copy.Clear();
    EXPECT_TRUE(destroyed);
}

TEST(VariantCopy, CopiesReferencesAsPointersAndRefusesBadKindsWithoutTouchingTheTarget)
{
    LONG number = 5;
    VARIANT reference;
    reference.vt = VT_I4 | VT_BYREF;
    reference.plVal = &number;
    VARIANT copy;
    VariantInit(&copy);
    // A copied reference points at the same variable and owns nothing, so neither VARIANT needs
    // clearing.
    ASSERT_EQ(VariantCopy(&copy, &reference), S_OK);
    EXPECT_EQ(copy.plVal, &number);

    UniqueVariant target;
    target->vt = VT_BSTR;
    target->bstrVal = SysAllocString(OLESTR("stays"));
    VARIANT bad;
    bad.vt = VT_ARRAY | VT_EMPTY; // no array holds empties
    bad.parray = nullptr;
    // The kind of the source must be checked before the target is cleared, or the string would be
    // lost although the copy fails.
    EXPECT_EQ(VariantCopy(target.Get(), &bad), DISP_E_BADVARTYPE);
    EXPECT_EQ(OleString(target->bstrVal), OLESTR("stays"));
    // Clearing the target first would free the very string that is about to be copied.
    EXPECT_EQ(VariantCopy(target.Get(), target.Get()), S_OK); // onto itself: nothing changes
    EXPECT_EQ(OleString(target->bstrVal), OLESTR("stays"));
}

// Unlike VariantCopy, which copies the address, this call follows the reference and gives the
// target a value of its own.
TEST(VariantCopyInd, CopiesTheValueAReferencePointsAt)
{
    BSTR text = SysAllocString(OLESTR("cell"));
    VARIANT reference;
    reference.vt = VT_BSTR | VT_BYREF;
    reference.pbstrVal = &text;
    UniqueVariant copy;
    ASSERT_EQ(VariantCopyInd(copy.Get(), &reference), S_OK);
    EXPECT_EQ(copy->vt, VT_BSTR);
    EXPECT_NE(copy->bstrVal, text);
    EXPECT_EQ(OleString(copy->bstrVal), OLESTR("cell"));
    SysFreeString(text);

    double number = 2.5;
    VARIANT inner;
    inner.vt = VT_R8 | VT_BYREF;
    inner.pdblVal = &number;
    // copy still holds the string "cell" here, which the call has to free before it stores the
    // number.
    ASSERT_EQ(VariantCopyInd(copy.Get(), &inner), S_OK);
    EXPECT_EQ(copy->vt, VT_R8);
    EXPECT_EQ(copy->dblVal, 2.5);

    VARIANT twice;
    twice.vt = VT_VARIANT | VT_BYREF;
    // Two steps are followed, from twice to inner and from inner to number, and the result carries
    // no VT_BYREF.
    twice.pvarVal = &inner; // a variant reference to a value reference: the value
    ASSERT_EQ(VariantCopyInd(copy.Get(), &twice), S_OK);
    EXPECT_EQ(copy->vt, VT_R8);
    EXPECT_EQ(copy->dblVal, 2.5);

    VARIANT thrice;
    // One level more, with a reference to a VARIANT that is itself a reference to a VARIANT; this
    // is refused and not followed further.
    thrice.vt = VT_VARIANT | VT_BYREF;
    thrice.pvarVal = &twice; // "cannot be another VT_VARIANT|VT_BYREF"
    EXPECT_EQ(VariantCopyInd(copy.Get(), &thrice), E_INVALIDARG);
}

// COM treats a null BSTR as an empty string. The copy turns it into an allocated one of length 0,
// so the pointer in the copy can be read.
TEST(VariantCopy, GivesAnAllocatedEmptyStringForTheNullOne)
{
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = nullptr;
    UniqueVariant copy;
    ASSERT_EQ(VariantCopy(copy.Get(), &source), S_OK);
    EXPECT_EQ(copy->vt, VT_BSTR);
    ASSERT_NE(copy->bstrVal, nullptr);
    EXPECT_EQ(SysStringLen(copy->bstrVal), 0u);
}

} // namespace
