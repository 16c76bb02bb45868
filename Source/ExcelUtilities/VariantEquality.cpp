/*
 * Decides whether two variants are equal by picking one common form for the pair and comparing in
 * it. VarEquals first refuses kinds it cannot compare, then walks through its rules from the most
 * specific to the most general, so the order of the tests is part of the result. The conversions
 * come from VariantConversions, and their exceptions pass through: a text that does not read as a
 * number raises instead of comparing unequal.
 */
#include "Source/ExcelUtilities/VariantEquality.h"

#include "Platform/Rtl/Exception.h"
#include "Source/ExcelUtilities/VarToStr.h"
#include "Source/ExcelUtilities/VariantConversions.h"
#include "Source/ExcelUtilities/VariantKinds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double RelativeTolerance = 1e-12;

bool IsComparableKind(VARTYPE aType) noexcept
{
    switch (aType) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_BOOL: return true;
    default: return IsIntegerKind(aType);
    }
}

// The small integer kinds, compared as 32-bit signed integers.
bool IsSmallIntegerKind(VARTYPE aType) noexcept
{
    return aType == VT_I1 || aType == VT_I2 || aType == VT_I4 || aType == VT_UI1 || aType == VT_UI2 || aType == VT_INT;
}

bool EitherIs(VARTYPE aLeft, VARTYPE aRight, VARTYPE aType) noexcept { return aLeft == aType || aRight == aType; }

// Equal when the difference is at most 1e-12, or 1e-12 times the smaller magnitude if larger.
bool NearlyEqual(double aLeft, double aRight)
{
    // The tolerance grows with the values: around 1000000 it is 1e-6, so 1000000 equals
    // 1000000.0000005, while near zero it stays at 1e-12. A NaN on either side makes the
    // comparison false.
    const double tolerance =
        std::max(RelativeTolerance, RelativeTolerance * std::min(std::fabs(aLeft), std::fabs(aRight)));
    return std::fabs(aLeft - aRight) <= tolerance;
}

// The value as a currency amount in ten-thousandths.
std::int64_t CurrencyUnits(const VARIANT& aValue)
{
    if (aValue.vt == VT_CY)
        return aValue.cyVal.int64;
    // The other side is rounded to four decimals, so 1.23456 scales to 12345.6, becomes 12346 and
    // equals the currency amount 1.2346.
    const double scaled = std::nearbyint(ToDouble(Variant::CopyOf(aValue)) * 10000.0);
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
        throw EVariantError("Value of type (" + VarTypeName(aValue.vt) + ") is out of the range of type (Currency)",
                            DISP_E_OVERFLOW);
    return static_cast<std::int64_t>(scaled);
}

// The unsigned 32-bit kinds are widened here because ToInt32 would turn 4294967295 into -1. A
// VT_UI8 with all bits set does equal a VT_I8 of -1.
std::int64_t Integer64(const VARIANT& aValue)
{
    switch (aValue.vt) {
    case VT_UI8: return static_cast<std::int64_t>(aValue.ullVal); // as 64-bit signed, by the rule
    case VT_I8: return aValue.llVal;
    case VT_UI4: return aValue.ulVal;
    case VT_UINT: return aValue.uintVal;
    default: return ToInt32(Variant::CopyOf(aValue));
    }
}

double AsDouble(const VARIANT& aValue) { return ToDouble(Variant::CopyOf(aValue)); }

} // namespace

bool VarEquals(const Variant& aLeftValue, const Variant& aRightValue)
{
    const VARIANT left = DereferencedView(aLeftValue.Raw());
    const VARIANT right = DereferencedView(aRightValue.Raw());
    const VARTYPE l = left.vt;
    const VARTYPE r = right.vt;
    if (!IsComparableKind(l) || !IsComparableKind(r))
        throw EVariantInvalidOpError("Invalid variant operation " + VarTypeName(l) + " = " + VarTypeName(r),
                                     DISP_E_TYPEMISMATCH);
    if (EitherIs(l, r, VT_EMPTY))
        return l == r;
    if (EitherIs(l, r, VT_NULL))
        return l == r;
    if (EitherIs(l, r, VT_DATE))
        return NearlyEqual(AsDouble(left), AsDouble(right));
    if (EitherIs(l, r, VT_CY))
        return CurrencyUnits(left) == CurrencyUnits(right);
    // A Boolean paired with a float is compared here as its stored number, so True equals -1.0 but
    // not 1.0.
    if (EitherIs(l, r, VT_R4) || EitherIs(l, r, VT_R8) || (IsIntegerKind(l) && r == VT_BSTR) ||
        (l == VT_BSTR && IsIntegerKind(r)))
        return NearlyEqual(AsDouble(left), AsDouble(right));
    if (IsSmallIntegerKind(l) && IsSmallIntegerKind(r))
        return ToInt32(Variant::CopyOf(left)) == ToInt32(Variant::CopyOf(right));
    if (IsIntegerKind(l) && IsIntegerKind(r))
        return Integer64(left) == Integer64(right);
    // Pairs the rules leave open, which the system never compares: two texts compare as
    // texts, anything with a Boolean by truth value.
    if (l == VT_BSTR && r == VT_BSTR)
        return VarToStr(Variant::CopyOf(left)) == VarToStr(Variant::CopyOf(right));
    // What is left has a Boolean on at least one side, with a Boolean, an integer or a text on the
    // other. An integer 5 therefore equals True.
    return ToBoolean(Variant::CopyOf(left)) == ToBoolean(Variant::CopyOf(right));
}
