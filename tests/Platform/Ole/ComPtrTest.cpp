/*
 * Follows the reference count of one CountingObject through the operations of ComPtr: copy, move,
 * assignment, attach, detach and interface queries. The fixture creates the object with no
 * reference held, so the first holder brings the count to 1 and the last release destroys it.
 * Expected counts build on the preceding lines, so a statement added in the middle shifts those
 * after it.
 */
#include <gtest/gtest.h>

#include <utility>

#include "Platform/Ole/Ole.h"
#include "tests/Platform/Ole/CountingObject.h"

namespace {

using quillmark::ole::ComPtr;
using quillmark::test::CountingObject;

class ComPtrTest : public ::testing::Test {
protected:
    // Declared before the object because members are initialised in order and the object's
    // constructor keeps a reference to this flag and writes to it.
    bool FDestroyed = false;
    CountingObject* FObject = new CountingObject(FDestroyed);
};

TEST_F(ComPtrTest, CopiesAddReferencesMovesStealAndTheLastHolderReleases)
{
    {
        ComPtr<IDispatch> first(FObject);
        EXPECT_EQ(FObject->RefCount(), 1u);
        ComPtr<IDispatch> copy(first);
        EXPECT_EQ(FObject->RefCount(), 2u);
        ComPtr<IDispatch> moved(std::move(copy));
        EXPECT_EQ(FObject->RefCount(), 2u);
        EXPECT_FALSE(copy); // NOLINT(bugprone-use-after-move): moved-from is null by contract
        first = moved;      // same object: no change
        EXPECT_EQ(FObject->RefCount(), 2u);
        ComPtr<IDispatch>& same = first;
        first = same; // self-assignment must keep the reference
        EXPECT_EQ(FObject->RefCount(), 2u);
        moved.Reset();
        EXPECT_EQ(FObject->RefCount(), 1u);
        EXPECT_FALSE(FDestroyed);
    }
    EXPECT_TRUE(FDestroyed);
}

TEST_F(ComPtrTest, AttachTakesOverAReferenceAndDetachHandsItBack)
{
    FObject->AddRef(); // the caller's own reference
    ComPtr<IDispatch> holder;
    // Attach adds no reference of its own: the count stays at the 1 from the AddRef above, and the
    // holder now owes its release.
    holder.Attach(FObject);
    EXPECT_EQ(FObject->RefCount(), 1u);
    // Detach empties the holder without releasing, so the raw pointer carries the one reference
    // until it is stored again.
    IDispatch* raw = holder.Detach();
    EXPECT_FALSE(holder);
    EXPECT_EQ(FObject->RefCount(), 1u);
    *holder.ReleaseAndGetAddressOf() = raw; // as an out parameter fills it
    EXPECT_EQ(holder.Get(), FObject);
    holder = nullptr;
    EXPECT_TRUE(FDestroyed);
}

TEST_F(ComPtrTest, QueryInterfaceAddsAReferenceOnlyWhenItSucceeds)
{
    ComPtr<IDispatch> dispatch(FObject);
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(dispatch.As(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(FObject->RefCount(), 2u);
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(dispatch.QueryInterface(IID_IClassFactory, factory), E_NOINTERFACE);
    EXPECT_FALSE(factory);
    EXPECT_EQ(FObject->RefCount(), 2u);
    const ComPtr<IUnknown> widened(dispatch); // no QueryInterface needed for a base interface
    EXPECT_EQ(FObject->RefCount(), 3u);
    ComPtr<IDispatch> empty;
    // A failed query still clears its output. The reference that unknown held is released, which
    // takes the count from 3 to 2.
    EXPECT_EQ(empty.As(IID_IUnknown, &unknown), E_POINTER);
    EXPECT_FALSE(unknown); // the earlier reference went
    EXPECT_EQ(FObject->RefCount(), 2u);
}

} // namespace
