// VARIANT storage: what a VARIANT owns (a BSTR, one interface reference, a SAFEARRAY) is
// freed by VariantClear and duplicated by VariantCopy; what a VT_BYREF VARIANT points at
// belongs to someone else and is never touched.
#include <cstring>

#include "Platform/Ole/ComBase.h"
#include "Platform/Ole/Internal/ValueSize.h"

namespace {

bool IsScalarOrOwnedKind(VARTYPE aBase)
{
    return (aBase <= VT_DECIMAL && aBase != VT_VARIANT) || (aBase >= VT_I1 && aBase <= VT_UINT);
}

bool IsReferableKind(VARTYPE aBase)
{
    return (aBase >= VT_I2 && aBase <= VT_DECIMAL) || (aBase >= VT_I1 && aBase <= VT_UINT);
}

// The element kinds a SAFEARRAY holds.
bool IsArrayElementKind(VARTYPE aBase)
{
    return (aBase >= VT_I2 && aBase <= VT_DECIMAL) || (aBase >= VT_I1 && aBase <= VT_UINT);
}

// The kinds this layer can store. Vectors and records are not provided.
bool IsSupportedType(VARTYPE aType)
{
    if ((aType & (VT_VECTOR | VT_RESERVED)) != 0) {
        return false;
    }
    const auto base = static_cast<VARTYPE>(aType & VT_TYPEMASK);
    if ((aType & VT_ARRAY) != 0) {
        return IsArrayElementKind(base);
    }
    return (aType & VT_BYREF) != 0 ? IsReferableKind(base) : IsScalarOrOwnedKind(base);
}

bool OwnsArray(VARTYPE aType) { return (aType & (VT_ARRAY | VT_BYREF)) == VT_ARRAY; }

// A shallow VARIANT holding the value a VT_BYREF VARIANT points at.
HRESULT Dereference(const VARIANT& aSource, VARIANT& aValue)
{
    const auto base = static_cast<VARTYPE>(aSource.vt & VT_TYPEMASK);
    if (aSource.byref == nullptr) {
        return E_INVALIDARG;
    }
    VariantInit(&aValue);
    if ((aSource.vt & VT_ARRAY) != 0) {
        aValue.parray = *aSource.pparray;
        aValue.vt = static_cast<VARTYPE>(aSource.vt & ~VT_BYREF);
        return S_OK;
    }
    if (base == VT_VARIANT) {
        const VARIANT& referenced = *aSource.pvarVal;
        if (referenced.vt == (VT_VARIANT | VT_BYREF)) {
            return E_INVALIDARG; // a variant reference may not lead to another one
        }
        if ((referenced.vt & VT_BYREF) != 0) {
            // A variant holding a reference to a value: the value is what is meant.
            return IsSupportedType(referenced.vt) ? Dereference(referenced, aValue) : DISP_E_BADVARTYPE;
        }
        aValue = referenced;
        return S_OK;
    }
    if (base == VT_DECIMAL) {
        aValue.decVal = *aSource.pdecVal;
    } else {
        std::memcpy(&aValue.llVal, aSource.byref, quillmark::ole::detail::ValueSize(base));
    }
    aValue.vt = base;
    return S_OK;
}

} // namespace

void VariantInit(VARIANTARG* pvarg)
{
    if (pvarg != nullptr) {
        pvarg->vt = VT_EMPTY;
        pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
    }
}

HRESULT VariantClear(VARIANTARG* pvarg)
{
    if (pvarg == nullptr) {
        return E_INVALIDARG;
    }
    if (!IsSupportedType(pvarg->vt)) {
        return DISP_E_BADVARTYPE;
    }
    if (OwnsArray(pvarg->vt)) {
        // A locked array stays with its VARIANT: nothing is freed under its user.
        if (const HRESULT destroyed = SafeArrayDestroy(pvarg->parray); FAILED(destroyed)) {
            return destroyed;
        }
    }
    switch (pvarg->vt) {
    case VT_BSTR: SysFreeString(pvarg->bstrVal); break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        if (pvarg->punkVal != nullptr) {
            pvarg->punkVal->Release();
        }
        break;
    default: break;
    }
    pvarg->vt = VT_EMPTY;
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc)
{
    if (pvargDest == nullptr || pvargSrc == nullptr) {
        return E_INVALIDARG;
    }
    if (pvargDest == pvargSrc) {
        return S_OK;
    }
    if (!IsSupportedType(pvargSrc->vt)) {
        return DISP_E_BADVARTYPE;
    }
    // The duplicate is made before the destination is cleared: the source may be what the
    // destination owns, and a failed copy leaves the destination as it was.
    VARIANT copy = *pvargSrc;
    // A null BSTR, the COM empty string, is copied as an allocated empty one, as Windows does.
    if (copy.vt == VT_BSTR) {
        copy.bstrVal =
            SysAllocStringByteLen(reinterpret_cast<LPCSTR>(pvargSrc->bstrVal), SysStringByteLen(pvargSrc->bstrVal));
        if (copy.bstrVal == nullptr) {
            return E_OUTOFMEMORY;
        }
    } else if (OwnsArray(copy.vt)) {
        if (const HRESULT copied = SafeArrayCopy(pvargSrc->parray, &copy.parray); FAILED(copied)) {
            return copied;
        }
    } else if ((copy.vt == VT_DISPATCH || copy.vt == VT_UNKNOWN) && copy.punkVal != nullptr) {
        copy.punkVal->AddRef();
    }
    if (const HRESULT cleared = VariantClear(pvargDest); FAILED(cleared)) {
        VariantClear(&copy);
        return cleared;
    }
    *pvargDest = copy;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc)
{
    if (pvarDest == nullptr || pvargSrc == nullptr) {
        return E_INVALIDARG;
    }
    if ((pvargSrc->vt & VT_BYREF) == 0) {
        return VariantCopy(pvarDest, pvargSrc);
    }
    if (!IsSupportedType(pvargSrc->vt)) {
        return DISP_E_BADVARTYPE;
    }
    VARIANT value;
    if (const HRESULT found = Dereference(*pvargSrc, value); FAILED(found)) {
        return found;
    }
    if (pvarDest == pvargSrc) {
        // Overwriting a reference in place: the referenced value is copied, nothing is freed.
        VARIANT copy;
        VariantInit(&copy);
        const HRESULT copied = VariantCopy(&copy, &value);
        if (SUCCEEDED(copied)) {
            *pvarDest = copy;
        }
        return copied;
    }
    return VariantCopy(pvarDest, &value);
}
