// VARIANT and the values it carries (CY, DECIMAL, SAFEARRAY), with the Windows
// layout: 16 bytes, vt at byte 0, three reserved words, the value at byte 8.
#pragma once

#include <cstddef>

#include "Platform/Ole/Posix/BaseTypes.h"

// Lays out self-describing values: a tag says which member of a union is meant, and that member
// holds the value itself, a pointer to something, or the address of a variable elsewhere. Nothing
// here enforces the tag, so code sets vt together with the matching member and reads vt before
// choosing one. An array hangs off parray, and its descriptor carries its own flags, lock count
// and bounds. The assertions pin sizes and offsets at compile time, and the V_ macros reach the
// members through a pointer.
struct IUnknown;
struct IDispatch;

// The low twelve bits name a kind and the higher bits modify it, so a tag is built with | and
// taken apart with VT_TYPEMASK. An array of LONG is VT_ARRAY | VT_I4 = 0x2003, and 0x2003 &
// VT_TYPEMASK gives 3 again.
enum VARENUM {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_RECORD = 36,
    VT_INT_PTR = 37,
    VT_UINT_PTR = 38,
    VT_FILETIME = 64,
    VT_BLOB = 65,
    VT_STREAM = 66,
    VT_STORAGE = 67,
    VT_STREAMED_OBJECT = 68,
    VT_STORED_OBJECT = 69,
    VT_BLOB_OBJECT = 70,
    VT_CF = 71,
    VT_CLSID = 72,
    VT_VERSIONED_STREAM = 73,
    VT_BSTR_BLOB = 0x0FFF,
    VT_VECTOR = 0x1000,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_RESERVED = 0x8000,
    VT_ILLEGAL = 0xFFFF,
    VT_ILLEGALMASKED = 0x0FFF,
    VT_TYPEMASK = 0x0FFF
};

// The anonymous members are the Windows headers' own layout, which code reaches
// as value.lVal or cy.int64; __extension__ and these pragmas accept them under -Wpedantic.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wnested-anon-types"
#pragma clang diagnostic ignored "-Wgnu-anonymous-struct"
#endif

// A fixed-point amount in ten-thousandths: 12.34 is held as int64 = 123400. Lo precedes Hi, so the
// two halves line up with int64 on a little-endian machine.
union CY {
    __extension__ struct {
        ULONG Lo;
        LONG Hi;
    };
    LONGLONG int64;
};
static_assert(sizeof(CY) == 8);

// The value is a 96-bit unsigned integer, Hi32 above Lo64, divided by ten to the power of scale,
// with the sign kept apart. So -1.5 is Lo64 = 15, scale = 1 and sign = DECIMAL_NEG.
struct DECIMAL {
    USHORT wReserved;
    union {
        __extension__ struct {
            BYTE scale;
            BYTE sign;
        };
        // Reads or writes scale and sign in one step; scale 2 with a negative sign is 0x8002 on a
        // little-endian machine.
        USHORT signscale;
    };
    ULONG Hi32;
    union {
        __extension__ struct {
            ULONG Lo32;
            ULONG Mid32;
        };
        ULONGLONG Lo64;
    };
};
static_assert(sizeof(DECIMAL) == 16);
#define DECIMAL_NEG static_cast<BYTE>(0x80)

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

// A descriptor of variable length: rgsabound is declared with one entry but is allocated with
// cDims of them. Copying the struct by value would therefore lose the bounds after the first, and
// sizeof covers a single dimension.
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    // While this is above zero SafeArrayDestroy refuses the array, so pointers handed out by
    // SafeArrayAccessData stay valid.
    ULONG cLocks;
    PVOID pvData;
    SAFEARRAYBOUND rgsabound[1];
};
using LPSAFEARRAY = SAFEARRAY*;

// fFeatures of a SAFEARRAY. The element kind is kept before the descriptor: an IID in the 16 bytes
// before it (FADF_HAVEIID), or the VARTYPE in the 4 bytes before it (FADF_HAVEVARTYPE).
constexpr USHORT FADF_AUTO = 0x0001;
// Like FADF_AUTO and FADF_EMBEDDED, this marks element data that SafeArrayDestroy must leave
// alone.
constexpr USHORT FADF_STATIC = 0x0002;
constexpr USHORT FADF_EMBEDDED = 0x0004;
constexpr USHORT FADF_FIXEDSIZE = 0x0010;
constexpr USHORT FADF_RECORD = 0x0020;
constexpr USHORT FADF_HAVEIID = 0x0040;
constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
// This flag and the next three tell which elements own something, and so decide how an element is
// cleared and copied. With none of them set, elements are handled as plain bytes.
constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_UNKNOWN = 0x0200;
constexpr USHORT FADF_DISPATCH = 0x0400;
constexpr USHORT FADF_VARIANT = 0x0800;
constexpr USHORT FADF_RESERVED = 0xF008;

struct VARIANT {
    union {
        __extension__ struct {
            VARTYPE vt;
            WORD wReserved1;
            WORD wReserved2;
            WORD wReserved3;
            union {
                LONGLONG llVal;
                LONG lVal;
                BYTE bVal;
                SHORT iVal;
                FLOAT fltVal;
                DOUBLE dblVal;
                // True is -1, all bits set, rather than 1, so test it against zero.
                VARIANT_BOOL boolVal;
                SCODE scode;
                CY cyVal;
                DATE date;
                BSTR bstrVal;
                IUnknown* punkVal;
                IDispatch* pdispVal;
                SAFEARRAY* parray;
                BYTE* pbVal;
                SHORT* piVal;
                LONG* plVal;
                LONGLONG* pllVal;
                FLOAT* pfltVal;
                DOUBLE* pdblVal;
                VARIANT_BOOL* pboolVal;
                SCODE* pscode;
                CY* pcyVal;
                DATE* pdate;
                BSTR* pbstrVal;
                IUnknown** ppunkVal;
                IDispatch** ppdispVal;
                SAFEARRAY** pparray;
                VARIANT* pvarVal;
                // The untyped view of the pointer members, for code that needs the address under
                // VT_BYREF without caring about the kind.
                PVOID byref;
                CHAR cVal;
                USHORT uiVal;
                ULONG ulVal;
                ULONGLONG ullVal;
                INT intVal;
                UINT uintVal;
                DECIMAL* pdecVal;
                CHAR* pcVal;
                USHORT* puiVal;
                ULONG* pulVal;
                ULONGLONG* pullVal;
                INT* pintVal;
                UINT* puintVal;
            };
        };
        // Covers the whole VARIANT, with its wReserved lying on vt. Storing a DECIMAL overwrites
        // the tag, so vt has to be set to VT_DECIMAL after the value and not before.
        DECIMAL decVal;
    };
};
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using LPVARIANTARG = VARIANT*;
using VARIANT_PTR = VARIANT*;

static_assert(sizeof(VARIANT) == 16, "a VARIANT is 16 bytes");
static_assert(offsetof(VARIANT, vt) == 0);
static_assert(offsetof(VARIANT, wReserved1) == 2);
static_assert(offsetof(VARIANT, wReserved3) == 6);
static_assert(offsetof(VARIANT, lVal) == 8, "the value of a VARIANT is at byte 8");
static_assert(offsetof(VARIANT, dblVal) == 8);
static_assert(offsetof(VARIANT, pdispVal) == 8);
// The decimal starts at byte 0, unlike the other values, which is what lets its 16 bytes fit
// without enlarging the VARIANT.
static_assert(offsetof(VARIANT, decVal) == 0);

// Takes a pointer to a VARIANT and gives an lvalue, so V_I4(p) = 5 works. It neither checks nor
// sets vt.
#define V_UNION(X, Y) ((X)->Y)
#define V_VT(X) ((X)->vt)
// Gives the masked bit, not 0 or 1: a by-reference tag yields 0x4000, so compare with zero and not
// with TRUE.
#define V_ISBYREF(X) (V_VT(X) & VT_BYREF)
#define V_ISARRAY(X) (V_VT(X) & VT_ARRAY)
#define V_ISVECTOR(X) (V_VT(X) & VT_VECTOR)
#define V_NONE(X) V_I2(X)
#define V_UI1(X) V_UNION(X, bVal)
#define V_UI1REF(X) V_UNION(X, pbVal)
#define V_I1(X) V_UNION(X, cVal)
#define V_I1REF(X) V_UNION(X, pcVal)
#define V_I2(X) V_UNION(X, iVal)
#define V_I2REF(X) V_UNION(X, piVal)
#define V_UI2(X) V_UNION(X, uiVal)
#define V_UI2REF(X) V_UNION(X, puiVal)
#define V_I4(X) V_UNION(X, lVal)
#define V_I4REF(X) V_UNION(X, plVal)
#define V_UI4(X) V_UNION(X, ulVal)
#define V_UI4REF(X) V_UNION(X, pulVal)
#define V_I8(X) V_UNION(X, llVal)
#define V_I8REF(X) V_UNION(X, pllVal)
#define V_UI8(X) V_UNION(X, ullVal)
#define V_UI8REF(X) V_UNION(X, pullVal)
#define V_INT(X) V_UNION(X, intVal)
#define V_INTREF(X) V_UNION(X, pintVal)
#define V_UINT(X) V_UNION(X, uintVal)
#define V_UINTREF(X) V_UNION(X, puintVal)
#define V_R4(X) V_UNION(X, fltVal)
#define V_R4REF(X) V_UNION(X, pfltVal)
#define V_R8(X) V_UNION(X, dblVal)
#define V_R8REF(X) V_UNION(X, pdblVal)
#define V_CY(X) V_UNION(X, cyVal)
#define V_CYREF(X) V_UNION(X, pcyVal)
#define V_DATE(X) V_UNION(X, date)
#define V_DATEREF(X) V_UNION(X, pdate)
#define V_BSTR(X) V_UNION(X, bstrVal)
#define V_BSTRREF(X) V_UNION(X, pbstrVal)
#define V_DISPATCH(X) V_UNION(X, pdispVal)
#define V_DISPATCHREF(X) V_UNION(X, ppdispVal)
#define V_ERROR(X) V_UNION(X, scode)
#define V_ERRORREF(X) V_UNION(X, pscode)
#define V_BOOL(X) V_UNION(X, boolVal)
#define V_BOOLREF(X) V_UNION(X, pboolVal)
#define V_UNKNOWN(X) V_UNION(X, punkVal)
#define V_UNKNOWNREF(X) V_UNION(X, ppunkVal)
#define V_VARIANTREF(X) V_UNION(X, pvarVal)
#define V_ARRAY(X) V_UNION(X, parray)
#define V_ARRAYREF(X) V_UNION(X, pparray)
#define V_BYREF(X) V_UNION(X, byref)
#define V_DECIMAL(X) ((X)->decVal)
#define V_DECIMALREF(X) V_UNION(X, pdecVal)
