// SAFEARRAY storage with the Windows layout: a 16-byte header before the descriptor keeps the
// element kind (an IID for interfaces, else the VARTYPE in its last four bytes), the bounds are
// stored last dimension first, and the elements lie with the first index varying fastest.
// Elements that own something (BSTR, interfaces, VARIANT) are freed and copied as such.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Platform/Ole/ComBase.h"
#include "Platform/Ole/Internal/ValueSize.h"

namespace {

// Builds, indexes, copies and destroys arrays whose descriptor and element data are two separate
// heap blocks. Creation allocates the descriptor, records features, element size, kind and bounds,
// and only then allocates the data, whose size follows from them. The element routines turn
// indices into an address through ElementAt and let OwningKind choose between a plain byte copy
// and one that duplicates strings, adds references or copies variants. Locks are a count in the
// descriptor, and destruction is refused until each lock has been undone.
constexpr std::size_t kHeaderSize = 16;
constexpr ULONG kMaxLocks = 0xFFFF;
// Keeps every byte offset within a LONG, as the index arithmetic of callers expects.
constexpr std::uint64_t kMaxDataBytes = 0x7FFFFFFF;

// Chooses the ownership flag and the form in which the kind is stored. The two interface kinds use
// an IID and the others a VARTYPE, and SetKind and SafeArrayGetVartype rely on exactly one of
// those two flags being set.
USHORT FeaturesFor(VARTYPE aType)
{
    switch (aType) {
    case VT_BSTR: return FADF_BSTR | FADF_HAVEVARTYPE;
    case VT_VARIANT: return FADF_VARIANT | FADF_HAVEVARTYPE;
    case VT_UNKNOWN: return FADF_UNKNOWN | FADF_HAVEIID;
    case VT_DISPATCH: return FADF_DISPATCH | FADF_HAVEIID;
    default: return FADF_HAVEVARTYPE;
    }
}

// Gives the start of the allocated block, which is also the pointer that must go to free. It holds
// only for descriptors that have the header in front, as those from NewDescriptor do.
unsigned char* HeaderOf(SAFEARRAY* anArray) { return reinterpret_cast<unsigned char*>(anArray) - kHeaderSize; }

// One bound is already inside sizeof(SAFEARRAY), so only the further ones are added: three
// dimensions need two extra bounds, 16 bytes. aDims must be at least 1, which callers check first.
std::size_t DescriptorSize(UINT aDims) { return sizeof(SAFEARRAY) + (aDims - 1) * sizeof(SAFEARRAYBOUND); }

std::uint64_t ElementCount(const SAFEARRAY& anArray)
{
    std::uint64_t count = 1;
    for (USHORT dim = 0; dim < anArray.cDims; ++dim) {
        count *= anArray.rgsabound[dim].cElements;
        // Stopping here keeps the product from overflowing: count is below 2^31 before each step
        // and a bound is below 2^32. For 65536 by 65536 elements the result is the limit plus one,
        // which AllocateData then refuses.
        if (count > kMaxDataBytes) {
            return kMaxDataBytes + 1;
        }
    }
    return count;
}

SAFEARRAY* NewDescriptor(UINT aDims)
{
    // Zeroed memory matters: the new array starts with no locks, no features and no data, and
    // callers fill in only what differs.
    auto* block = static_cast<unsigned char*>(std::calloc(1, kHeaderSize + DescriptorSize(aDims)));
    if (block == nullptr) {
        return nullptr;
    }
    auto* descriptor = reinterpret_cast<SAFEARRAY*>(block + kHeaderSize);
    descriptor->cDims = static_cast<USHORT>(aDims);
    return descriptor;
}

// Reads fFeatures to choose the form, so the features must be set before this call.
void SetKind(SAFEARRAY* anArray, VARTYPE aType)
{
    unsigned char* header = HeaderOf(anArray);
    if ((anArray->fFeatures & FADF_HAVEIID) != 0) {
        const IID& iid = aType == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
        std::memcpy(header, &iid, sizeof iid);
    } else {
        // Widened to four bytes first, because SafeArrayGetVartype reads four bytes back from the
        // end of the header.
        const DWORD kind = aType;
        std::memcpy(header + kHeaderSize - sizeof kind, &kind, sizeof kind);
    }
}

// The kind the element routines treat elements as; VT_EMPTY for plain bytes.
VARTYPE OwningKind(const SAFEARRAY& anArray)
{
    if ((anArray.fFeatures & FADF_BSTR) != 0)
        return VT_BSTR;
    if ((anArray.fFeatures & FADF_VARIANT) != 0)
        return VT_VARIANT;
    if ((anArray.fFeatures & FADF_DISPATCH) != 0)
        return VT_DISPATCH;
    if ((anArray.fFeatures & FADF_UNKNOWN) != 0)
        return VT_UNKNOWN;
    return VT_EMPTY;
}

// Releases what the element owns and leaves the slot empty, so that clearing it again or writing
// over it releases nothing twice.
void ClearElement(VARTYPE aKind, void* anElement)
{
    switch (aKind) {
    case VT_BSTR: {
        BSTR* text = static_cast<BSTR*>(anElement);
        SysFreeString(*text);
        *text = nullptr;
        break;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        // IDispatch derives from IUnknown alone, so a slot of either kind can be released through
        // the base pointer.
        IUnknown** object = static_cast<IUnknown**>(anElement);
        if (*object != nullptr) {
            (*object)->Release();
        }
        *object = nullptr;
        break;
    }
    case VT_VARIANT: VariantClear(static_cast<VARIANT*>(anElement)); break;
    default: break;
    }
}

// Copies one element into uninitialised storage.
HRESULT CopyElement(VARTYPE aKind, const void* aSource, void* aTarget, ULONG aSize)
{
    switch (aKind) {
    case VT_BSTR: {
        const BSTR text = *static_cast<const BSTR*>(aSource);
        BSTR copy = nullptr;
        // A null string is copied as null, so a null copy after the allocation below can only mean
        // that memory ran out.
        if (text != nullptr) {
            // Copies by byte length rather than up to a NUL, so embedded NULs and odd byte counts
            // survive.
            copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(text), SysStringByteLen(text));
            if (copy == nullptr) {
                return E_OUTOFMEMORY;
            }
        }
        *static_cast<BSTR*>(aTarget) = copy;
        return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        IUnknown* object = *static_cast<IUnknown* const*>(aSource);
        if (object != nullptr) {
            object->AddRef();
        }
        *static_cast<IUnknown**>(aTarget) = object;
        return S_OK;
    }
    case VT_VARIANT: {
        auto* target = static_cast<VARIANT*>(aTarget);
        // VariantCopy clears its target first; without this it would try to free whatever bytes
        // happen to lie there.
        VariantInit(target);
        return VariantCopy(target, static_cast<const VARIANT*>(aSource));
    }
    default: std::memcpy(aTarget, aSource, aSize); return S_OK;
    }
}

// aCount is passed in rather than derived, so that SafeArrayCopy can undo a copy that stopped
// halfway.
void ClearElements(SAFEARRAY& anArray, std::uint64_t aCount)
{
    const VARTYPE kind = OwningKind(anArray);
    if (kind == VT_EMPTY || anArray.pvData == nullptr) {
        return;
    }
    auto* data = static_cast<unsigned char*>(anArray.pvData);
    for (std::uint64_t index = 0; index < aCount; ++index) {
        ClearElement(kind, data + index * anArray.cbElements);
    }
}

// Gives the array zeroed data for its elements (VT_EMPTY variants, null strings and interfaces).
HRESULT AllocateData(SAFEARRAY& anArray)
{
    const std::uint64_t count = ElementCount(anArray);
    // Cannot overflow, since count is at most 2^31 and cbElements fits in 32 bits. For 8-byte
    // elements, 300,000,000 of them need 2,400,000,000 bytes and are refused, while 200,000,000
    // pass.
    if (count * anArray.cbElements > kMaxDataBytes) {
        return E_OUTOFMEMORY;
    }
    // One byte at least, so that an array of no elements still has data to access.
    const std::size_t bytes = static_cast<std::size_t>(count * anArray.cbElements);
    anArray.pvData = std::calloc(1, bytes == 0 ? 1 : bytes);
    return anArray.pvData == nullptr ? E_OUTOFMEMORY : S_OK;
}

void FreeDescriptor(SAFEARRAY* anArray) { std::free(HeaderOf(anArray)); }

// The byte offset of the element at rgIndices (first dimension first), or -1 out of bounds.
std::int64_t OffsetOf(const SAFEARRAY& anArray, const LONG* anIndices)
{
    std::int64_t cell = 0;
    std::int64_t stride = 1;
    for (USHORT dim = 0; dim < anArray.cDims; ++dim) {
        // Walks the stored bounds backwards, because the indices start at the first dimension and
        // the bounds at the last.
        const SAFEARRAYBOUND& bound = anArray.rgsabound[anArray.cDims - 1 - dim];
        // Done in 64 bits, since a large index minus a negative lower bound can exceed a LONG.
        const std::int64_t position = std::int64_t{anIndices[dim]} - bound.lLbound;
        if (position < 0 || position >= bound.cElements) {
            return -1;
        }
        // With 3 elements from 0 in the first dimension and 4 from 1 in the second, indices {2, 3}
        // give positions 2 and 2. The cell is 2 * 1 + 2 * 3 = 8, byte 32 for 4-byte elements.
        cell += position * stride;
        stride *= bound.cElements;
    }
    return cell * anArray.cbElements;
}

// Finds the address of one element without taking a lock. A bad index is reported before missing
// data, and *anElement is written only on success.
HRESULT ElementAt(SAFEARRAY* anArray, LONG* anIndices, void** anElement)
{
    if (anArray == nullptr || anIndices == nullptr || anArray->cDims == 0) {
        return E_INVALIDARG;
    }
    const std::int64_t offset = OffsetOf(*anArray, anIndices);
    if (offset < 0) {
        return DISP_E_BADINDEX;
    }
    if (anArray->pvData == nullptr) {
        return E_UNEXPECTED;
    }
    *anElement = static_cast<unsigned char*>(anArray->pvData) + offset;
    return S_OK;
}

// Dimensions count from 1 here: in a three-dimensional array, dimension 1 is rgsabound[2] and
// dimension 3 is rgsabound[0]. The result points into the descriptor and lasts as long as it does.
HRESULT BoundOf(SAFEARRAY* anArray, UINT aDim, const SAFEARRAYBOUND** aBound)
{
    if (anArray == nullptr) {
        return E_INVALIDARG;
    }
    if (aDim < 1 || aDim > anArray->cDims) {
        return DISP_E_BADINDEX;
    }
    *aBound = &anArray->rgsabound[anArray->cDims - aDim];
    return S_OK;
}

} // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound)
{
    const ULONG size = quillmark::ole::detail::ValueSize(vt);
    // A size of zero marks a kind that cannot be an element. The upper limit on cDims exists
    // because the descriptor keeps it in 16 bits.
    if (size == 0 || cDims == 0 || cDims > 0xFFFF || rgsabound == nullptr) {
        return nullptr;
    }
    SAFEARRAY* array = NewDescriptor(cDims);
    if (array == nullptr) {
        return nullptr;
    }
    array->fFeatures = FeaturesFor(vt);
    array->cbElements = size;
    SetKind(array, vt);
    for (UINT dim = 0; dim < cDims; ++dim) {
        array->rgsabound[cDims - 1 - dim] = rgsabound[dim]; // stored last dimension first
    }
    if (FAILED(AllocateData(*array))) {
        FreeDescriptor(array);
        return nullptr;
    }
    return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements)
{
    // The count comes first in SAFEARRAYBOUND, the reverse of the parameter order. A lower bound
    // of 1 with 10 elements gives indices 1 to 10.
    SAFEARRAYBOUND bound{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa)
{
    if (psa == nullptr) {
        return S_OK;
    }
    // Checked before anything is released, so a refused array is still whole and can be destroyed
    // after unlocking.
    if (psa->cLocks > 0) {
        return DISP_E_ARRAYISLOCKED;
    }
    // Data the caller placed (on the stack, inside a structure) is not ours to free.
    if ((psa->fFeatures & (FADF_AUTO | FADF_STATIC | FADF_EMBEDDED)) == 0) {
        // Must come before the free, since the strings and interfaces are reached only through
        // this data.
        ClearElements(*psa, ElementCount(*psa));
        std::free(psa->pvData);
    }
    FreeDescriptor(psa);
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cDims; }

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cbElements; }

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound)
{
    const SAFEARRAYBOUND* bound = nullptr;
    if (plLbound == nullptr) {
        return E_INVALIDARG;
    }
    const HRESULT found = BoundOf(psa, nDim, &bound);
    if (SUCCEEDED(found)) {
        *plLbound = bound->lLbound;
    }
    return found;
}

// The bound is inclusive: lower bound 1 with 10 elements gives 10. A dimension without elements
// gives one less than its lower bound, so 0 becomes -1 and a loop from lower to upper runs zero
// times.
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound)
{
    const SAFEARRAYBOUND* bound = nullptr;
    if (plUbound == nullptr) {
        return E_INVALIDARG;
    }
    const HRESULT found = BoundOf(psa, nDim, &bound);
    if (SUCCEEDED(found)) {
        *plUbound = static_cast<LONG>(std::int64_t{bound->lLbound} + bound->cElements - 1);
    }
    return found;
}

// Interface kinds are told apart by the feature flags and not by comparing the stored IID; other
// kinds are read from the header. *pvt is untouched on failure.
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt)
{
    if (psa == nullptr || pvt == nullptr) {
        return E_INVALIDARG;
    }
    if ((psa->fFeatures & FADF_RECORD) != 0) {
        *pvt = VT_RECORD;
    } else if ((psa->fFeatures & FADF_HAVEIID) != 0) {
        *pvt = (psa->fFeatures & FADF_DISPATCH) != 0 ? VT_DISPATCH : VT_UNKNOWN;
    } else if ((psa->fFeatures & FADF_HAVEVARTYPE) != 0) {
        DWORD kind = 0;
        std::memcpy(&kind, HeaderOf(psa) + kHeaderSize - sizeof kind, sizeof kind);
        *pvt = static_cast<VARTYPE>(kind);
    } else {
        return E_INVALIDARG;
    }
    return S_OK;
}

// Locks nest: each success needs its own SafeArrayUnlock, and the array can be destroyed only once
// the count is back at zero.
HRESULT SafeArrayLock(SAFEARRAY* psa)
{
    if (psa == nullptr) {
        return E_INVALIDARG;
    }
    if (psa->cLocks >= kMaxLocks) {
        return E_UNEXPECTED;
    }
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa)
{
    if (psa == nullptr) {
        return E_INVALIDARG;
    }
    if (psa->cLocks == 0) {
        return E_UNEXPECTED;
    }
    --psa->cLocks;
    return S_OK;
}

// On success the caller holds a lock and must call SafeArrayUnaccessData when done with the
// pointer. If the lock fails, *ppvData becomes null.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData)
{
    if (psa == nullptr || ppvData == nullptr) {
        return E_INVALIDARG;
    }
    const HRESULT locked = SafeArrayLock(psa);
    *ppvData = SUCCEEDED(locked) ? psa->pvData : nullptr;
    return locked;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

// Unlike SafeArrayAccessData this leaves the lock count alone, so a caller keeping the pointer
// must hold a lock to prevent destruction.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData)
{
    if (ppvData == nullptr) {
        return E_INVALIDARG;
    }
    return ElementAt(psa, rgIndices, ppvData);
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv)
{
    void* element = nullptr;
    if (pv == nullptr) {
        return E_INVALIDARG;
    }
    if (const HRESULT found = ElementAt(psa, rgIndices, &element); FAILED(found)) {
        return found;
    }
    // The caller gets its own copy and must free, release or clear it. pv is treated as
    // uninitialised storage, so anything it owned before is not released.
    return CopyElement(OwningKind(*psa), element, pv, psa->cbElements);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv)
{
    void* element = nullptr;
    if (const HRESULT found = ElementAt(psa, rgIndices, &element); FAILED(found)) {
        return found;
    }
    const VARTYPE kind = OwningKind(*psa);
    switch (kind) {
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        // These kinds are passed as the pointer itself, not its address.
        void* replacement = nullptr;
        // Copying before clearing means a failed copy leaves the old element in place, and storing
        // an element's own current pointer works. &pv is passed because CopyElement expects the
        // address of a slot.
        if (const HRESULT copied = CopyElement(kind, &pv, &replacement, psa->cbElements); FAILED(copied)) {
            return copied;
        }
        ClearElement(kind, element);
        // Moves the new pointer into the slot; the copy made above now belongs to the array.
        std::memcpy(element, &replacement, sizeof replacement);
        return S_OK;
    }
    case VT_VARIANT:
        if (pv == nullptr) {
            return E_INVALIDARG;
        }
        // The element always holds a valid variant, since the data starts zeroed, so VariantCopy
        // can release the old value itself.
        return VariantCopy(static_cast<VARIANT*>(element), static_cast<VARIANT*>(pv));
    default:
        if (pv == nullptr) {
            return E_INVALIDARG;
        }
        std::memcpy(element, pv, psa->cbElements);
        return S_OK;
    }
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut)
{
    if (ppsaOut == nullptr) {
        return E_INVALIDARG;
    }
    *ppsaOut = nullptr;
    if (psa == nullptr) {
        return S_OK;
    }
    if (psa->cDims == 0 || (psa->fFeatures & FADF_RECORD) != 0) {
        return E_INVALIDARG; // records are not provided
    }
    SAFEARRAY* copy = NewDescriptor(psa->cDims);
    if (copy == nullptr) {
        return E_OUTOFMEMORY;
    }
    // Carries over the IID or VARTYPE as it stands, so SetKind is not needed.
    std::memcpy(HeaderOf(copy), HeaderOf(psa), kHeaderSize);
    // The copy's data comes from AllocateData, so the flags that tell SafeArrayDestroy to leave
    // data alone must go. The lock count is not carried over, so a copy of a locked array starts
    // unlocked.
    copy->fFeatures = static_cast<USHORT>(psa->fFeatures & ~(FADF_AUTO | FADF_STATIC | FADF_EMBEDDED | FADF_FIXEDSIZE));
    copy->cbElements = psa->cbElements;
    // Both sides use the stored order, so no reversal is needed. Bounds and element size must be
    // in place before AllocateData, which computes the size from them.
    std::memcpy(copy->rgsabound, psa->rgsabound, psa->cDims * sizeof(SAFEARRAYBOUND));
    if (psa->pvData == nullptr) {
        *ppsaOut = copy; // a descriptor without data copies as one
        return S_OK;
    }
    if (const HRESULT allocated = AllocateData(*copy); FAILED(allocated)) {
        FreeDescriptor(copy);
        return allocated;
    }
    const VARTYPE kind = OwningKind(*psa);
    const std::uint64_t count = ElementCount(*psa);
    const auto* source = static_cast<const unsigned char*>(psa->pvData);
    auto* target = static_cast<unsigned char*>(copy->pvData);
    // Plain bytes can be copied in one block; owning elements need one at a time, since sharing
    // their pointers would release them twice.
    if (kind == VT_EMPTY) {
        std::memcpy(target, source, static_cast<std::size_t>(count * psa->cbElements));
    } else {
        for (std::uint64_t index = 0; index < count; ++index) {
            const std::size_t offset = static_cast<std::size_t>(index * psa->cbElements);
            if (const HRESULT copied = CopyElement(kind, source + offset, target + offset, psa->cbElements);
                FAILED(copied)) {
                // Only the elements before the failing one were copied. A failure at index 3
                // clears 0, 1 and 2, and the source keeps its own values.
                ClearElements(*copy, index);
                std::free(copy->pvData);
                FreeDescriptor(copy);
                return copied;
            }
        }
    }
    *ppsaOut = copy;
    return S_OK;
}
