#pragma once

// Reading a received value as a native kind. These are the client's own rules (not the
// platform's coercion): a failed conversion raises and changes nothing.
//   - VT_NULL read as a number, Boolean or text: EVariantTypeCastError
//     "Could not convert variant of type (Null) into type (Int64|Boolean|Double|String)";
//   - a kind without a rule, or a text that does not read as the target: EVariantError
//     "Invalid variant type cast" carrying DISP_E_TYPEMISMATCH;
//   - a value beyond the range of the target: EVariantError carrying DISP_E_OVERFLOW.

#include "Source/ExcelUtilities/OleVariant.h"

#include <cstdint>
#include <string>

std::int32_t ToInt32(const Variant& aValue);
// The 32-bit signed rule, its bits taken as unsigned (colours above 0x7FFFFFFF included).
std::uint32_t ToUInt32(const Variant& aValue);
bool ToBoolean(const Variant& aValue);
float ToSingle(const Variant& aValue);
// The first step of the single-precision rule: the value as a double.
double ToDouble(const Variant& aValue);
// The text form, except that VT_NULL fails.
std::string ToByteString(const Variant& aValue);
// VT_EMPTY gives null, VT_DISPATCH the object, VT_UNKNOWN the object's IDispatch; the result
// holds its own reference. Anything else raises EVariantTypeCastError (kind into Dispatch).
quillmark::ole::ComPtr<IDispatch> ToDispatch(const Variant& aValue);
