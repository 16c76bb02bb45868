#pragma once

// Values of every kind for the value and invoke tests, built directly in the VARIANT so a
// test does not depend on the conversion it checks.

#include "Source/ExcelUtilities/OleVariant.h"

#include <cstdint>
#include <string>

namespace quillmark::testing {

template <class Setter>
OleVariant MakeVariant(VARTYPE aType, Setter aSetter)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = aType;
    aSetter(value);
    return OleVariant::Attach(value);
}

inline OleVariant EmptyValue() { return OleVariant(); }
inline OleVariant NullValue() { return MakeVariant(VT_NULL, [](VARIANT&) {}); }
inline OleVariant I1Value(std::int8_t aValue) { return MakeVariant(VT_I1, [&](VARIANT& v) { v.cVal = static_cast<CHAR>(aValue); }); }
inline OleVariant I2Value(std::int16_t aValue) { return MakeVariant(VT_I2, [&](VARIANT& v) { v.iVal = aValue; }); }
inline OleVariant I4Value(std::int32_t aValue) { return MakeVariant(VT_I4, [&](VARIANT& v) { v.lVal = aValue; }); }
inline OleVariant UI1Value(std::uint8_t aValue) { return MakeVariant(VT_UI1, [&](VARIANT& v) { v.bVal = aValue; }); }
inline OleVariant UI2Value(std::uint16_t aValue) { return MakeVariant(VT_UI2, [&](VARIANT& v) { v.uiVal = aValue; }); }
inline OleVariant UI4Value(std::uint32_t aValue) { return MakeVariant(VT_UI4, [&](VARIANT& v) { v.ulVal = aValue; }); }
inline OleVariant I8Value(std::int64_t aValue) { return MakeVariant(VT_I8, [&](VARIANT& v) { v.llVal = aValue; }); }
inline OleVariant UI8Value(std::uint64_t aValue) { return MakeVariant(VT_UI8, [&](VARIANT& v) { v.ullVal = aValue; }); }
inline OleVariant R4Value(float aValue) { return MakeVariant(VT_R4, [&](VARIANT& v) { v.fltVal = aValue; }); }
inline OleVariant R8Value(double aValue) { return MakeVariant(VT_R8, [&](VARIANT& v) { v.dblVal = aValue; }); }
inline OleVariant DateValue(double aValue) { return MakeVariant(VT_DATE, [&](VARIANT& v) { v.date = aValue; }); }
// aUnits: the stored integer, ten-thousandths of the amount.
inline OleVariant CurrencyValue(std::int64_t aUnits) { return MakeVariant(VT_CY, [&](VARIANT& v) { v.cyVal.int64 = aUnits; }); }
inline OleVariant BoolValue(VARIANT_BOOL aValue) { return MakeVariant(VT_BOOL, [&](VARIANT& v) { v.boolVal = aValue; }); }
inline OleVariant ErrorValue(SCODE aValue) { return MakeVariant(VT_ERROR, [&](VARIANT& v) { v.scode = aValue; }); }
// ASCII text as a BSTR.
inline OleVariant TextValue(const std::string& aText)
{
    return MakeVariant(VT_BSTR, [&](VARIANT& v) {
        std::u16string wide(aText.begin(), aText.end());
        v.bstrVal = wide.empty() ? nullptr : SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    });
}
// VT_DISPATCH with one more reference on anObject.
inline OleVariant DispatchValue(IDispatch* anObject)
{
    anObject->AddRef();
    return MakeVariant(VT_DISPATCH, [&](VARIANT& v) { v.pdispVal = anObject; });
}
inline OleVariant UnknownValue(IUnknown* anObject)
{
    anObject->AddRef();
    return MakeVariant(VT_UNKNOWN, [&](VARIANT& v) { v.punkVal = anObject; });
}

// The BSTR of a value as UTF-16 text (empty for a null BSTR).
inline std::u16string BstrText(const VARIANT& aValue)
{
    return aValue.bstrVal == nullptr ? std::u16string() : std::u16string(aValue.bstrVal, SysStringLen(aValue.bstrVal));
}

} // namespace quillmark::testing
