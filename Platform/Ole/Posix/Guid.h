// GUID, IID and CLSID with the layout and comparison of the Windows headers,
// and the identifiers of the standard interfaces.
#pragma once

#include "Platform/Ole/Posix/BaseTypes.h"

struct GUID {
    ULONG Data1;
    USHORT Data2;
    USHORT Data3;
    BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using LPGUID = GUID*;
using LPIID = IID*;
using LPCLSID = CLSID*;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr bool IsEqualGUID(REFGUID aLeft, REFGUID aRight)
{
    if (aLeft.Data1 != aRight.Data1 || aLeft.Data2 != aRight.Data2 || aLeft.Data3 != aRight.Data3) {
        return false;
    }
    for (int index = 0; index < 8; ++index) {
        if (aLeft.Data4[index] != aRight.Data4[index]) {
            return false;
        }
    }
    return true;
}
constexpr bool IsEqualIID(REFIID aLeft, REFIID aRight) { return IsEqualGUID(aLeft, aRight); }
constexpr bool IsEqualCLSID(REFCLSID aLeft, REFCLSID aRight) { return IsEqualGUID(aLeft, aRight); }
constexpr bool operator==(REFGUID aLeft, REFGUID aRight) { return IsEqualGUID(aLeft, aRight); }

// Constants have internal linkage on purpose: inline variables would be emitted as
// unique symbols, and a module holding one can never be unloaded.
constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr IID IID_NULL = GUID_NULL;
constexpr CLSID CLSID_NULL = GUID_NULL;
constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IEnumVARIANT = {0x00020404, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
