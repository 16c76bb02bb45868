#pragma once

// The equality the test case compares a value read back from a server with its expected
// value by. Kinds that are not empty, null, numbers, Booleans, dates, currency or text raise
// EVariantInvalidOpError "Invalid variant operation <left> = <right>".

#include "Source/ExcelUtilities/OleVariant.h"

bool VarEquals(const Variant& aLeft, const Variant& aRight);

inline bool operator==(const Variant& aLeft, const Variant& aRight) { return VarEquals(aLeft, aRight); }
