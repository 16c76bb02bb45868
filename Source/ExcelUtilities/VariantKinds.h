#pragma once

// What the value rules share about kinds: their names in messages, the two conversion errors,
// the view through a VT_BYREF value, and which kinds are integers. The conversions, the text
// form and the equality build on it; it knows none of them.

#include "Platform/Ole/Ole.h"

#include <string>

// The name of a kind in conversion messages ("Integer", "OleStr", "Array of Variant", ...).
std::string VarTypeName(VARTYPE aType);

// Raises the type-cast error naming aSource's kind and aTargetName.
[[noreturn]] void RaiseVariantTypeCast(VARTYPE aSource, const char* aTargetName);
// Raises "Invalid variant type cast" (DISP_E_TYPEMISMATCH).
[[noreturn]] void RaiseVariantTypeMismatch();

// For reading: a VT_BYREF value of a plain kind as a non-owning VARIANT of that kind (a
// VT_BYREF VT_VARIANT followed to what it refers to); anything else unchanged. The view
// shares what aValue points to and must never be cleared.
VARIANT DereferencedView(const VARIANT& aValue) noexcept;

bool IsIntegerKind(VARTYPE aType) noexcept;
