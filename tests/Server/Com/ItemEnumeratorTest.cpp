// The enumerator _NewEnum answers, as For Each drives it: Next in batches, Skip, Reset, Clone,
// and the items it makes only when asked.

#include "Server/Com/ItemEnumerator.h"
#include "Server/Com/ResultValue.h"

#include <gtest/gtest.h>

#include <vector>

namespace wbs::test {
namespace {

using quillmark::ole::ComPtr;
using quillmark::ole::UniqueVariant;

// Wraps an enumerator over five items, each its index times ten, in a VARIANT and takes it out
// again as IEnumVARIANT, so the tests drive the interface a COM client would hold.
class ItemEnumeratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UniqueVariant result;
        com::SetEnumerator(result, 5, [this](std::uint64_t anIndex, UniqueVariant& anItem) {
            // Noted before the throw, so an item that fails still counts as made.
            made.push_back(anIndex);
            if (anIndex == failAt)
                throw std::bad_alloc();
            com::SetLong(anItem, static_cast<LONG>(anIndex * 10));
        });
        ASSERT_EQ(result->vt, VT_UNKNOWN);
        ASSERT_EQ(result->punkVal->QueryInterface(IID_IEnumVARIANT, enumerator.ReleaseAndGetVoidAddressOf()), S_OK);
    }

    std::vector<LONG> Next(ULONG aCount, HRESULT anExpected)
    {
        std::vector<VARIANT> items(aCount);
        // Starts at a count no batch here could give, so a count left unwritten shows.
        ULONG fetched = 99;
        EXPECT_EQ(enumerator->Next(aCount, items.data(), &fetched), anExpected);
        std::vector<LONG> values;
        for (ULONG index = 0; index < fetched; ++index) {
            // An item of another kind becomes -1, which no item's value equals.
            values.push_back(items[index].vt == VT_I4 ? items[index].lVal : -1);
            VariantClear(&items[index]);
        }
        return values;
    }

    std::vector<std::uint64_t> made;
    // Past the last index, 4, so nothing throws until a test lowers it.
    std::uint64_t failAt = 99;
    ComPtr<IEnumVARIANT> enumerator;
};

TEST_F(ItemEnumeratorTest, GivesTheItemsInOrderAndSaysWhenFewerWereLeft)
{
    EXPECT_TRUE(made.empty()) << "no item is made before Next asks";
    EXPECT_EQ(Next(2, S_OK), (std::vector<LONG>{0, 10}));
    EXPECT_EQ(enumerator->Skip(1), S_OK);
    // Index 2 was skipped, so of the five asked only 3 and 4 are left.
    EXPECT_EQ(Next(5, S_FALSE), (std::vector<LONG>{30, 40}));
    EXPECT_EQ(Next(1, S_FALSE), std::vector<LONG>{});
    EXPECT_EQ(made, (std::vector<std::uint64_t>{0, 1, 3, 4})) << "a skipped item is never made";
    EXPECT_EQ(enumerator->Skip(1), S_FALSE);
    EXPECT_EQ(enumerator->Reset(), S_OK);
    EXPECT_EQ(Next(1, S_OK), std::vector<LONG>{0});
}

TEST_F(ItemEnumeratorTest, AClonePicksUpWhereTheOriginalIsAndGoesOnAlone)
{
    EXPECT_EQ(Next(3, S_OK), (std::vector<LONG>{0, 10, 20}));
    ComPtr<IEnumVARIANT> clone;
    ASSERT_EQ(enumerator->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
    // The original is now at index 4, while the clone still has index 3 to give.
    EXPECT_EQ(Next(1, S_OK), std::vector<LONG>{30});
    VARIANT item;
    VariantInit(&item);
    ASSERT_EQ(clone->Next(1, &item, nullptr), S_OK) << "one item needs no count";
    EXPECT_EQ(item.lVal, 30);
    EXPECT_EQ(enumerator->Clone(nullptr), E_POINTER);
}

TEST_F(ItemEnumeratorTest, RefusesBadArgumentsAndHandsOutNothingWhenAnItemFails)
{
    VARIANT items[2];
    EXPECT_EQ(enumerator->Next(2, items, nullptr), E_INVALIDARG) << "several items need a count";
    EXPECT_EQ(enumerator->Next(1, nullptr, nullptr), E_INVALIDARG);
    failAt = 1;
    ULONG fetched = 99;
    // Item 0 is made before item 1 throws. The exception has to come back as an HRESULT, and the
    // count of 0 tells the caller that it owns none of the items.
    EXPECT_EQ(enumerator->Next(2, items, &fetched), E_OUTOFMEMORY);
    EXPECT_EQ(fetched, 0u);
}

} // namespace
} // namespace wbs::test
