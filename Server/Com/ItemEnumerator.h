#pragma once
// What a collection's _NewEnum (DISPID_NEWENUM) answers: an IEnumVARIANT over its items, each
// made only when Next reaches it, so that walking a whole column with For Each never holds
// more than the items the caller asked for.

#include "Platform/Ole/Ole.h"
#include "Server/Com/ModuleObject.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace wbs::com {

// Makes item anIndex (0-based) of the collection into anItem.
using ItemMaker = std::function<void(std::uint64_t anIndex, quillmark::ole::UniqueVariant& anItem)>;

class ItemEnumerator final : public ModuleObject<IEnumVARIANT> {
public:
    ItemEnumerator(std::shared_ptr<const ItemMaker> aMaker, std::uint64_t aCount, std::uint64_t aNext = 0);

    HRESULT STDMETHODCALLTYPE Next(ULONG aCount, VARIANT* anItems, ULONG* aFetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG aCount) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** anEnumerator) override;

private:
    ~ItemEnumerator() override = default;

    std::shared_ptr<const ItemMaker> mMaker;
    std::uint64_t mCount;
    std::uint64_t mNext;
};

// The result of _NewEnum: VT_UNKNOWN holding a new enumerator over aCount items.
void SetEnumerator(quillmark::ole::UniqueVariant& aResult, std::uint64_t aCount, ItemMaker aMaker);

} // namespace wbs::com
