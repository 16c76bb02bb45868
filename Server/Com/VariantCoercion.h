#pragma once
// The argument conversions a late-bound server applies, as VariantChangeTypeEx makes them for the
// invariant locale (LOCALE_INVARIANT, no flags): an integer where a double is expected, a
// numeric text where a number is ("1,000", "(5)", "&H10"), a VT_BYREF for its value, an object
// for its default value (DISPID_VALUE), a number or a date as its text where a text is expected.
// Each answers std::nullopt when the value does not convert; the caller reports the mismatch.
// tests/Server/Com/VariantCoercionTest.cpp holds the cases, checked against the system's own
// conversion on Windows.

#include "Platform/Ole/Ole.h"

#include <optional>
#include <string>

namespace wbs::com {

// The value a VT_BYREF points at, as a non-owning VARIANT (the pointed-at BSTR or interface stays
// the caller's). A value that is not by reference comes back as it is. Null references give
// std::nullopt.
std::optional<VARIANT> ValueOf(const VARIANT& anArgument) noexcept;

// The value of an object's default member (DISPID_VALUE), read as VariantChangeType reads it to
// convert an object; nothing when the object has none or answers another object.
std::optional<quillmark::ole::UniqueVariant> DefaultValueOf(const VARIANT& anObject);

// A left-out optional argument: VT_ERROR carrying DISP_E_PARAMNOTFOUND.
bool IsMissing(const VARIANT& aValue) noexcept;

std::optional<double> AsDouble(const VARIANT& aValue);
std::optional<LONG> AsLong(const VARIANT& aValue); // rounded half to even, within 32 bits
std::optional<bool> AsBool(const VARIANT& aValue);
std::optional<std::string> AsText(const VARIANT& aValue);

// Numbers as a text conversion shows them: "10", "1.5", "1E+20", at most 15 digits, never "-0".
std::string NumberText(double aNumber);
// A date as a text conversion shows it in the invariant locale: "01/02/2020",
// "01/02/2020 15:04:05", "15:04:05" for a time alone; nothing outside years 100 to 9999.
std::optional<std::string> DateText(double aDate);

} // namespace wbs::com
