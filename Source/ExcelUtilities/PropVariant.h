#pragma once

// The raw result record of the interface reads: the PROPVARIANT layout, whose leading bytes
// coincide with a VARIANT (vt at byte 0, the value at byte 8). A plain record: nothing clears
// it by itself, the reads hand over or release what it receives.

#include "Platform/Ole/Ole.h"

#include <cstddef>

// The largest PROPVARIANT members (counted arrays, blobs): a count and a pointer.
struct TPropVariantCountedArray {
    ULONG cElems;
    void* pElems;
};

struct TPropVariant {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        IDispatch* pdispVal;
        IUnknown* punkVal;
        LONG lVal;
        double dblVal;
        TPropVariantCountedArray ca;
    };

    // The record as Invoke's result slot.
    VARIANT* AsVariant() noexcept { return reinterpret_cast<VARIANT*>(this); }
};

static_assert(offsetof(TPropVariant, vt) == 0);
static_assert(offsetof(TPropVariant, pdispVal) == 8);
// Invoke may write a whole VARIANT into the record.
static_assert(sizeof(TPropVariant) >= sizeof(VARIANT));
static_assert(sizeof(TPropVariant) >= 16);
