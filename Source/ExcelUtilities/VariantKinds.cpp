/*
 * Classifies VARIANT type codes for the value rules: it turns a code into a message name, raises
 * the two conversion errors, picks out integer kinds and reads through VT_BYREF. A code is a base
 * kind in its low bits with array and by-reference flags above, so naming and dereferencing both
 * mask the flags off first. The cast error builds its text from the name function, so an unnamed
 * code still gives a readable message.
 */
#include "Source/ExcelUtilities/VariantKinds.h"

#include "Platform/Rtl/Exception.h"

#include <array>

namespace {

const char* PlainTypeName(VARTYPE aType) noexcept
{
    // Indexed directly by the type code, so the order must follow the VARTYPE numbering: VT_I4 is
    // 3 and gives "Integer". Code 15 holds nullptr to keep VT_I1 at 16.
    static constexpr std::array<const char*, 22> names{
        "Empty",    "Null",     "Smallint", "Integer", "Single",  "Double",  "Currency", "Date",
        "OleStr",   "Dispatch", "Error",    "Boolean", "Variant", "Unknown", "Decimal",  nullptr,
        "ShortInt", "Byte",     "Word",     "DWord",   "Int64",   "QWord"};
    if (aType < names.size())
        return names[aType];
    switch (aType) {
    case VT_INT: return "Int";
    case VT_UINT: return "UInt";
    default: return nullptr;
    }
}

} // namespace

std::string VarTypeName(VARTYPE aType)
{
    // With VT_ARRAY, VT_BYREF and VT_I4 all set, both prefixes are added in this order and the
    // result is "Array of Byref Integer". Code 15 has no name and gives "VarType(15)".
    std::string prefix;
    if ((aType & VT_ARRAY) != 0)
        prefix += "Array of ";
    if ((aType & VT_BYREF) != 0)
        prefix += "Byref ";
    const VARTYPE base = aType & VT_TYPEMASK;
    if (const char* name = PlainTypeName(base))
        return prefix + name;
    return prefix + "VarType(" + std::to_string(base) + ")";
}

void RaiseVariantTypeCast(VARTYPE aSource, const char* aTargetName)
{
    throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeName(aSource) + ") into type (" +
                                    aTargetName + ")",
                                DISP_E_TYPEMISMATCH);
}

void RaiseVariantTypeMismatch() { throw EVariantError("Invalid variant type cast", DISP_E_TYPEMISMATCH); }

bool IsIntegerKind(VARTYPE aType) noexcept
{
    switch (aType) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT: return true;
    default: return false;
    }
}

VARIANT DereferencedView(const VARIANT& aValue) noexcept
{
    // Arrays and null references come back as they are, so a caller can still receive a value with
    // VT_BYREF set.
    if ((aValue.vt & VT_BYREF) == 0 || (aValue.vt & VT_ARRAY) != 0 || aValue.byref == nullptr)
        return aValue;
    const VARTYPE base = aValue.vt & VT_TYPEMASK;
    if (base == VT_VARIANT)
        return DereferencedView(*aValue.pvarVal);
    VARIANT view;
    VariantInit(&view);
    // The kind loses its VT_BYREF flag here, and the case below must fill the union member that
    // belongs to it.
    view.vt = base;
    switch (base) {
    case VT_I1: view.cVal = *aValue.pcVal; break;
    case VT_I2: view.iVal = *aValue.piVal; break;
    case VT_I4: view.lVal = *aValue.plVal; break;
    case VT_INT: view.intVal = *aValue.pintVal; break;
    case VT_UI1: view.bVal = *aValue.pbVal; break;
    case VT_UI2: view.uiVal = *aValue.puiVal; break;
    case VT_UI4: view.ulVal = *aValue.pulVal; break;
    case VT_UINT: view.uintVal = *aValue.puintVal; break;
    case VT_I8: view.llVal = *aValue.pllVal; break;
    case VT_UI8: view.ullVal = *aValue.pullVal; break;
    case VT_R4: view.fltVal = *aValue.pfltVal; break;
    case VT_R8: view.dblVal = *aValue.pdblVal; break;
    case VT_CY: view.cyVal = *aValue.pcyVal; break;
    case VT_DATE: view.date = *aValue.pdate; break;
    case VT_BOOL: view.boolVal = *aValue.pboolVal; break;
    case VT_ERROR: view.scode = *aValue.pscode; break;
    // Only the pointer is copied, as for the two interface kinds below: no string is duplicated
    // and no AddRef is made.
    case VT_BSTR: view.bstrVal = *aValue.pbstrVal; break;
    case VT_DISPATCH: view.pdispVal = *aValue.ppdispVal; break;
    case VT_UNKNOWN: view.punkVal = *aValue.ppunkVal; break;
    // Kinds without a case, such as VT_DECIMAL, keep their VT_BYREF form.
    default: return aValue;
    }
    return view;
}
