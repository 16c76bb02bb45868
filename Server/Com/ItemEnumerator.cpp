/*
 * Walks a collection by position. SetEnumerator shares the maker and places a new enumerator in
 * the result; Next calls the maker for positions from mNext up to mCount, which is fixed at
 * creation. Clones share the maker but advance on their own.
 */
#include "Server/Com/ItemEnumerator.h"

#include "Server/Com/CreatingCall.h"

#include <new>

namespace wbs::com {

using quillmark::ole::UniqueVariant;

ItemEnumerator::ItemEnumerator(std::shared_ptr<const ItemMaker> aMaker, std::uint64_t aCount, std::uint64_t aNext)
    : mMaker(std::move(aMaker)), mCount(aCount), mNext(aNext)
{}

HRESULT STDMETHODCALLTYPE ItemEnumerator::Next(ULONG aCount, VARIANT* anItems, ULONG* aFetched)
{
    if (aFetched != nullptr)
        *aFetched = 0;
    // Without aFetched only a single item may be requested, since the return code then tells
    // whether it came.
    if (anItems == nullptr || (aCount > 1 && aFetched == nullptr))
        return E_INVALIDARG;
    ULONG fetched = 0;
    const CallUnderWay call("For Each"); // the items a walk over a collection makes
    try {
        for (; fetched < aCount && mNext < mCount; ++fetched, ++mNext) {
            UniqueVariant item;
            (*mMaker)(mNext, item);
            anItems[fetched] = item.Release();
        }
    } catch (...) {
        // Nothing is handed out half: the items made so far go back.
        for (ULONG index = 0; index < fetched; ++index)
            VariantClear(&anItems[index]);
        return E_OUTOFMEMORY;
    }
    if (aFetched != nullptr)
        *aFetched = fetched;
    return fetched == aCount ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE ItemEnumerator::Skip(ULONG aCount)
{
    // Clamped so that mNext never passes mCount, which would wrap this subtraction. With 10 items
    // and mNext at 8, Skip(5) stops at 10 and answers S_FALSE.
    const std::uint64_t left = mCount - mNext;
    mNext += aCount < left ? aCount : left;
    return aCount <= left ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE ItemEnumerator::Reset()
{
    mNext = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ItemEnumerator::Clone(IEnumVARIANT** anEnumerator)
{
    if (anEnumerator == nullptr)
        return E_POINTER;
    *anEnumerator = new (std::nothrow) ItemEnumerator(mMaker, mCount, mNext);
    return *anEnumerator != nullptr ? S_OK : E_OUTOFMEMORY;
}

void SetEnumerator(UniqueVariant& aResult, std::uint64_t aCount, ItemMaker aMaker)
{
    auto maker = std::make_shared<const ItemMaker>(std::move(aMaker));
    IEnumVARIANT* enumerator = new ItemEnumerator(std::move(maker), aCount); // its count starts at one: the result's
    // Touched only after both allocations, so a throw from them leaves aResult as it was.
    VARIANT* value = aResult.ReleaseAndGetAddressOf();
    value->vt = VT_UNKNOWN;
    value->punkVal = enumerator;
}

} // namespace wbs::com
