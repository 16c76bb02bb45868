// SAFEARRAY and VT_ARRAY VARIANTs through the standard routines only, so that the same cases
// hold against the system's OLE Automation library.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Ole/Ole.h"
#include "tests/Platform/Ole/CountingObject.h"
#include "tests/Support/RunningUnderWine.h"

namespace {

using quillmark::ole::UniqueSafeArray;
using quillmark::ole::UniqueVariant;
using quillmark::test::CountingObject;
using OleText = std::basic_string<OLECHAR>; // OLECHAR is wchar_t on Windows

// A rows x columns array of VARIANTs, both dimensions 1-based, as a range's values come.
UniqueSafeArray VariantGrid(ULONG aRows, ULONG aColumns)
{
    // A bound gives the number of elements first and the lowest index second, so {aRows, 1} covers
    // the rows 1 to aRows.
    SAFEARRAYBOUND bounds[2] = {{aRows, 1}, {aColumns, 1}};
    return UniqueSafeArray(SafeArrayCreate(VT_VARIANT, 2, bounds));
}

// The local VARIANT owns the new string and frees it on return, whether or not the put succeeds;
// the array keeps a copy of its own.
HRESULT PutText(SAFEARRAY* anArray, LONG aRow, LONG aColumn, const OLECHAR* aText)
{
    LONG at[2] = {aRow, aColumn};
    UniqueVariant value;
    value->vt = VT_BSTR;
    value->bstrVal = SysAllocString(aText);
    return SafeArrayPutElement(anArray, at, value.Get());
}

OleText TextAt(SAFEARRAY* anArray, LONG aRow, LONG aColumn)
{
    LONG at[2] = {aRow, aColumn};
    UniqueVariant value;
    if (FAILED(SafeArrayGetElement(anArray, at, value.Get())) || value->vt != VT_BSTR) {
        return OLESTR("<none>");
    }
    // The text is copied into the result before the destructor of value frees the BSTR.
    return value->bstrVal;
}

TEST(SafeArrayCreate, GivesEachElementKindItsSizeAndKeepsTheKind)
{
    // The sizes of VARIANT and of the pointer kinds come from sizeof, as they depend on whether
    // the build is 32-bit or 64-bit.
    const struct {
        VARTYPE kind;
        UINT size;
    } kinds[] = {
        {VT_I1, 1},
        {VT_UI1, 1},
        {VT_I2, 2},
        {VT_UI2, 2},
        {VT_BOOL, 2},
        {VT_I4, 4},
        {VT_UI4, 4},
        {VT_INT, 4},
        {VT_UINT, 4},
        {VT_R4, 4},
        {VT_ERROR, 4},
        {VT_I8, 8},
        {VT_UI8, 8},
        {VT_R8, 8},
        {VT_CY, 8},
        {VT_DATE, 8},
        {VT_DECIMAL, sizeof(DECIMAL)},
        {VT_VARIANT, sizeof(VARIANT)},
        {VT_BSTR, sizeof(BSTR)},
        {VT_DISPATCH, sizeof(IDispatch*)},
        {VT_UNKNOWN, sizeof(IUnknown*)},
    };
    for (const auto& entry : kinds) {
        // Five elements from -2 on end at -2 + 5 - 1 = 2. A lower bound other than 0 reveals a
        // mix-up of element count and upper bound.
        UniqueSafeArray array(SafeArrayCreateVector(entry.kind, -2, 5));
        ASSERT_TRUE(array) << entry.kind;
        EXPECT_EQ(SafeArrayGetElemsize(array.Get()), entry.size) << entry.kind;
        EXPECT_EQ(array.Get()->cbElements, entry.size) << entry.kind;
        VARTYPE kept = VT_EMPTY;
        EXPECT_EQ(SafeArrayGetVartype(array.Get(), &kept), S_OK) << entry.kind;
        EXPECT_EQ(kept, entry.kind);
        EXPECT_EQ(SafeArrayGetDim(array.Get()), 1u) << entry.kind;
        LONG lower = 0;
        LONG upper = 0;
        EXPECT_EQ(SafeArrayGetLBound(array.Get(), 1, &lower), S_OK);
        EXPECT_EQ(SafeArrayGetUBound(array.Get(), 1, &upper), S_OK);
        EXPECT_EQ(lower, -2) << entry.kind;
        EXPECT_EQ(upper, 2) << entry.kind;
    }
}

TEST(SafeArrayCreate, RefusesKindsNoArrayHoldsAndArraysWithoutDimensions)
{
    SAFEARRAYBOUND bound{3, 0};
    for (VARTYPE kind : {VARTYPE(VT_EMPTY), VARTYPE(VT_NULL)}) {
        EXPECT_EQ(SafeArrayCreate(kind, 1, &bound), nullptr) << kind;
    }
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 0, &bound), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 1, nullptr), nullptr);
}

// Callers number the dimensions from 1 in the order given to SafeArrayCreate, although the
// descriptor stores them the other way round.
TEST(SafeArrayBounds, CountDimensionsFromTheFirstAndLayElementsFirstIndexFastest)
{
    SAFEARRAYBOUND bounds[2] = {{3, 1}, {2, 0}}; // rows 1..3, columns 0..1
    UniqueSafeArray array(SafeArrayCreate(VT_I4, 2, bounds));
    ASSERT_TRUE(array);
    EXPECT_EQ(SafeArrayGetDim(array.Get()), 2u);
    // 99 is what both outputs hold before the calls, so the rows for the dimensions 0 and 3 also
    // show that a refused call writes nothing.
    const struct {
        UINT dim;
        HRESULT answer;
        LONG lower;
        LONG upper;
    } dims[] = {{1, S_OK, 1, 3}, {2, S_OK, 0, 1}, {0, DISP_E_BADINDEX, 99, 99}, {3, DISP_E_BADINDEX, 99, 99}};
    for (const auto& entry : dims) {
        LONG lower = 99;
        LONG upper = 99;
        EXPECT_EQ(SafeArrayGetLBound(array.Get(), entry.dim, &lower), entry.answer) << entry.dim;
        EXPECT_EQ(SafeArrayGetUBound(array.Get(), entry.dim, &upper), entry.answer) << entry.dim;
        EXPECT_EQ(lower, entry.lower) << entry.dim;
        EXPECT_EQ(upper, entry.upper) << entry.dim;
    }
    // The descriptor keeps the bounds last dimension first.
    EXPECT_EQ(array.Get()->rgsabound[0].cElements, 2u);
    EXPECT_EQ(array.Get()->rgsabound[1].cElements, 3u);
    EXPECT_EQ(array.Get()->rgsabound[1].lLbound, 1);

    for (LONG row = 1; row <= 3; ++row) {
        for (LONG column = 0; column <= 1; ++column) {
            LONG at[2] = {row, column};
            // The value spells out its position: row 3, column 1 gives 31. A LONG is handed over
            // by address, unlike a BSTR or an interface pointer.
            LONG value = row * 10 + column;
            ASSERT_EQ(SafeArrayPutElement(array.Get(), at, &value), S_OK);
        }
    }
    // Access locks the array until the matching SafeArrayUnaccessData; without that call the array
    // could not be destroyed at the end of the test.
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(array.Get(), &data), S_OK);
    const LONG* cells = static_cast<const LONG*>(data);
    // An element lies at (row - 1) + column * 3: row 2, column 1 comes to 1 + 3 = 4, where 21
    // stands.
    const LONG expected[] = {10, 20, 30, 11, 21, 31}; // the row index varies fastest
    for (int index = 0; index < 6; ++index) {
        EXPECT_EQ(cells[index], expected[index]) << index;
    }
    EXPECT_EQ(SafeArrayUnaccessData(array.Get()), S_OK);
}

// The array owns a copy of each string and a reference to the object put into it. What a get hands
// out is again a copy or a reference of its own, which the reader has to free or release.
TEST(SafeArrayElements, PutAndGetCopyWhatAnElementOwns)
{
    UniqueSafeArray texts(SafeArrayCreateVector(VT_BSTR, 0, 2));
    ASSERT_TRUE(texts);
    BSTR mine = SysAllocString(OLESTR("mine"));
    LONG first = 0;
    ASSERT_EQ(SafeArrayPutElement(texts.Get(), &first, mine), S_OK); // a BSTR is passed itself
    SysFreeString(mine);                                             // the array holds its own copy
    BSTR read = nullptr;
    ASSERT_EQ(SafeArrayGetElement(texts.Get(), &first, &read), S_OK);
    EXPECT_EQ(OleText(read), OLESTR("mine"));
    SysFreeString(read);
    BSTR replacement = SysAllocString(OLESTR("second"));
    ASSERT_EQ(SafeArrayPutElement(texts.Get(), &first, replacement), S_OK); // the old copy is freed
    SysFreeString(replacement);
    LONG second = 1;
    // The start value is not null, so a null found afterwards must have been written by the call.
    OLECHAR sentinel[] = OLESTR("x");
    BSTR empty = sentinel; // overwritten, never freed: the target is the caller's storage
    ASSERT_EQ(SafeArrayGetElement(texts.Get(), &second, &empty), S_OK);
    EXPECT_EQ(empty, nullptr) << "an element never written is a null BSTR";

    UniqueSafeArray grid = VariantGrid(2, 2);
    ASSERT_TRUE(grid);
    ASSERT_EQ(PutText(grid.Get(), 2, 1, OLESTR("B")), S_OK);
    EXPECT_EQ(TextAt(grid.Get(), 2, 1), OLESTR("B"));
    // In an array of VARIANTs an element that was never written reads as VT_EMPTY, and the get
    // succeeds.
    LONG at[2] = {1, 2};
    UniqueVariant unwritten;
    ASSERT_EQ(SafeArrayGetElement(grid.Get(), at, unwritten.Get()), S_OK);
    EXPECT_EQ(unwritten->vt, VT_EMPTY);

    bool destroyed = false;
    auto* object = new CountingObject(destroyed);
    // This reference belongs to the test and keeps the object alive beyond the array, so that its
    // count can still be read. The count is 1 here, 2 with the reference held by the array and 3
    // with the one in got.
    object->AddRef();
    {
        UniqueSafeArray objects(SafeArrayCreateVector(VT_DISPATCH, 1, 1));
        ASSERT_TRUE(objects);
        LONG only = 1;
        // An interface pointer is passed itself, as a BSTR is, and not its address.
        ASSERT_EQ(SafeArrayPutElement(objects.Get(), &only, object), S_OK);
        EXPECT_EQ(object->RefCount(), 2u);
        IDispatch* got = nullptr;
        ASSERT_EQ(SafeArrayGetElement(objects.Get(), &only, &got), S_OK);
        EXPECT_EQ(got, object);
        EXPECT_EQ(object->RefCount(), 3u);
        // Gives back the reference the get added; the one released at the end of the block is then
        // the array's.
        got->Release();
    }
    EXPECT_EQ(object->RefCount(), 1u) << "destroying the array releases its reference";
    object->Release();
    EXPECT_TRUE(destroyed);
}

TEST(SafeArrayElements, IndicesOutsideTheBoundsAreRefusedAndChangeNothing)
{
    UniqueSafeArray grid = VariantGrid(3, 2);
    ASSERT_TRUE(grid);
    ASSERT_EQ(PutText(grid.Get(), 3, 2, OLESTR("kept")), S_OK);
    // The grid has the rows 1 to 3 and the columns 1 to 2. Checking the computed position alone
    // would not do: row 4, column 1 comes to 3 + 0 * 3 = 3, which is the place of row 1, column 2.
    const struct {
        const char* what;
        LONG row;
        LONG column;
    } outside[] = {{"row zero", 0, 1},
                   {"row past the end", 4, 1},
                   {"column zero", 1, 0},
                   {"column past the end", 1, 3},
                   {"negative", -1, -1}};
    for (const auto& entry : outside) {
        EXPECT_EQ(PutText(grid.Get(), entry.row, entry.column, OLESTR("lost")), DISP_E_BADINDEX) << entry.what;
        LONG at[2] = {entry.row, entry.column};
        // VT_I4 owns nothing, so this VARIANT needs no clearing. It serves as a marker that the
        // refused get must leave in place.
        VARIANT untouched;
        untouched.vt = VT_I4;
        untouched.lVal = 7;
        EXPECT_EQ(SafeArrayGetElement(grid.Get(), at, &untouched), DISP_E_BADINDEX) << entry.what;
        EXPECT_EQ(untouched.vt, VT_I4) << entry.what;
    }
    EXPECT_EQ(TextAt(grid.Get(), 3, 2), OLESTR("kept"));
}

TEST(SafeArrayLocks, KeepALockedArrayAliveAndMustBalance)
{
    UniqueSafeArray grid = VariantGrid(1, 1);
    ASSERT_TRUE(grid);
    void* data = nullptr;
    // Takes the one lock of this test. While it is held, destroying the array directly and
    // clearing a VARIANT that holds it must both fail.
    ASSERT_EQ(SafeArrayAccessData(grid.Get(), &data), S_OK);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(SafeArrayDestroy(grid.Get()), DISP_E_ARRAYISLOCKED);

    // A plain VARIANT, as grid still owns the array; a UniqueVariant would try to destroy the same
    // array a second time.
    VARIANT holder;
    VariantInit(&holder);
    holder.vt = VT_ARRAY | VT_VARIANT;
    holder.parray = grid.Get();
    EXPECT_EQ(VariantClear(&holder), DISP_E_ARRAYISLOCKED);
    // The documentation says only that the clear fails; Wine 8 empties the VARIANT all the same,
    // and the array it held is then nobody's.
    if (!quillmark::test::RunningUnderWine()) {
        EXPECT_EQ(holder.vt, VT_ARRAY | VT_VARIANT) << "a refused clear keeps the array";
    }

    // Brings the lock count back to zero, without which grid could not free the array when it goes
    // out of scope.
    EXPECT_EQ(SafeArrayUnaccessData(grid.Get()), S_OK);
    // One unlock too many is refused and does not take the count below zero.
    EXPECT_EQ(SafeArrayUnaccessData(grid.Get()), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArrayCopy, CopiesDeeplyDownToNestedArrays)
{
    // One cell holds a string and the other an array of strings, so a copy that stayed shallow at
    // either level would share memory with the original.
    UniqueSafeArray outer = VariantGrid(1, 2);
    ASSERT_TRUE(outer);
    ASSERT_EQ(PutText(outer.Get(), 1, 1, OLESTR("top")), S_OK);
    UniqueVariant nested;
    nested->vt = VT_ARRAY | VT_BSTR;
    nested->parray = SafeArrayCreateVector(VT_BSTR, 0, 1);
    ASSERT_NE(nested->parray, nullptr);
    LONG first = 0;
    BSTR inside = SysAllocString(OLESTR("inside"));
    ASSERT_EQ(SafeArrayPutElement(nested->parray, &first, inside), S_OK);
    SysFreeString(inside);
    LONG second[2] = {1, 2};
    // The put copies the nested array as well, so nested keeps its own and stays usable after
    // outer is gone.
    ASSERT_EQ(SafeArrayPutElement(outer.Get(), second, nested.Get()), S_OK);

    SAFEARRAY* raw = nullptr;
    ASSERT_EQ(SafeArrayCopy(outer.Get(), &raw), S_OK);
    UniqueSafeArray copy(raw);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), outer.Get());
    outer.Reset(); // the copy must not share anything with what is gone
    EXPECT_EQ(TextAt(copy.Get(), 1, 1), OLESTR("top"));
    UniqueVariant copiedNested;
    ASSERT_EQ(SafeArrayGetElement(copy.Get(), second, copiedNested.Get()), S_OK);
    ASSERT_EQ(copiedNested->vt, VT_ARRAY | VT_BSTR);
    // nested still owns its array here, so equal pointers would mean that the copy shares it.
    EXPECT_NE(copiedNested->parray, nested->parray);
    BSTR read = nullptr;
    ASSERT_EQ(SafeArrayGetElement(copiedNested->parray, &first, &read), S_OK);
    EXPECT_EQ(OleText(read), OLESTR("inside"));
    SysFreeString(read);

    // Some address that is not null and is never followed; the call has to replace it with null.
    SAFEARRAY* none = reinterpret_cast<SAFEARRAY*>(&raw);
    EXPECT_EQ(SafeArrayCopy(nullptr, &none), S_OK);
    EXPECT_EQ(none, nullptr);
}

TEST(VariantOfArray, IsClearedCopiedAndDereferencedWithItsArray)
{
    const VARTYPE kinds[] = {VT_ARRAY | VT_VARIANT, VT_ARRAY | VT_R8, VT_ARRAY | VT_BSTR};
    for (VARTYPE kind : kinds) {
        UniqueVariant value;
        value->vt = kind;
        // The mask takes off the VT_ARRAY flag and leaves the element kind: 0x2005, which is
        // VT_ARRAY | VT_R8, becomes 5, which is VT_R8.
        value->parray = SafeArrayCreateVector(static_cast<VARTYPE>(kind & VT_TYPEMASK), 0, 3);
        ASSERT_NE(value->parray, nullptr) << kind;

        UniqueVariant copy;
        ASSERT_EQ(VariantCopy(copy.Get(), value.Get()), S_OK) << kind;
        EXPECT_EQ(copy->vt, kind);
        EXPECT_NE(copy->parray, value->parray) << "a copy has an array of its own";

        // A reference to the array: clearing it frees nothing, copying it through copies the array.
        SAFEARRAY* referenced = value->parray;
        VARIANT reference;
        VariantInit(&reference);
        reference.vt = static_cast<VARTYPE>(kind | VT_BYREF);
        // A VARIANT by reference holds the address of the variable with the array pointer, so
        // referenced has to live as long as reference is used.
        reference.pparray = &referenced;
        UniqueVariant dereferenced;
        ASSERT_EQ(VariantCopyInd(dereferenced.Get(), &reference), S_OK) << kind;
        EXPECT_EQ(dereferenced->vt, kind);
        EXPECT_NE(dereferenced->parray, referenced);
        EXPECT_EQ(VariantClear(&reference), S_OK);
        EXPECT_EQ(SafeArrayGetDim(referenced), 1u) << "the referenced array is still there";

        // Destroys the array of the copy alone; value frees its own at the end of each round.
        ASSERT_EQ(VariantClear(copy.Get()), S_OK);
        EXPECT_EQ(copy->vt, VT_EMPTY);
    }
}

} // namespace
