// The bytes a value of one kind takes where it lies by itself: an element of a SAFEARRAY, the
// target of a VT_BYREF VARIANT.
#pragma once

#include "Platform/Ole/ComBase.h"

namespace quillmark::ole::detail {

// 0 for a kind no array holds and no reference points at.
inline ULONG ValueSize(VARTYPE aBase)
{
    switch (aBase) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE: return 8;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    case VT_DECIMAL: return sizeof(DECIMAL);
    default: return 0;
    }
}

} // namespace quillmark::ole::detail
