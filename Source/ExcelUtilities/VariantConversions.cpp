#include "Source/ExcelUtilities/VariantConversions.h"

#include "Platform/Rtl/Exception.h"
#include "Source/ExcelUtilities/NumberText.h"
#include "Source/ExcelUtilities/RegionalSettings.h"
#include "Source/ExcelUtilities/VarToStr.h"
#include "Source/ExcelUtilities/VariantKinds.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

namespace {

// Being noreturn, it can end a branch of a function that has a result without a dummy return
// value.
[[noreturn]] void RaiseOverflow(VARTYPE aSource, const char* aTargetName)
{
    throw EVariantError("Value of type (" + VarTypeName(aSource) + ") is out of the range of type (" + aTargetName +
                            ")",
                        DISP_E_OVERFLOW);
}

std::int64_t RoundHalfEven(double aValue, VARTYPE aSource)
{
    // 2.5 becomes 2 and 3.5 becomes 4.
    const double rounded = std::nearbyint(aValue); // default rounding mode: a half to even
    // The upper bound is exclusive because 2^63 itself does not fit while the largest Int64 has no
    // exact double. The negated form also catches NaN, for which both comparisons are false;
    // casting such a value would be undefined.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
        RaiseOverflow(aSource, "Int64");
    return static_cast<std::int64_t>(rounded);
}

// A currency amount (ten-thousandths) rounded to the nearest integer, a half to even.
std::int64_t RoundCurrency(std::int64_t anAmount)
{
    // Division truncates toward zero, so rest carries the sign of the amount. 25000 gives 2 with
    // rest 5000 and stays 2, since 2 is even; 35000 gives 3 and goes up to 4, and -35000 goes down
    // to -4.
    std::int64_t whole = anAmount / 10000;
    const std::int64_t rest = anAmount % 10000;
    if (rest > 5000 || (rest == 5000 && whole % 2 != 0))
        ++whole;
    else if (rest < -5000 || (rest == -5000 && whole % 2 != 0))
        --whole;
    return whole;
}

std::string BstrToText(const VARIANT& aValue) { return BstrToAnsi(aValue.bstrVal); }

// The integer reading shared by the 32-bit rules, before the range is checked.
std::int64_t ReadInteger(const VARIANT& aValue)
{
    switch (aValue.vt) {
    case VT_EMPTY: return 0;
    case VT_NULL: RaiseVariantTypeCast(VT_NULL, "Int64");
    case VT_I1: return aValue.cVal;
    case VT_I2: return aValue.iVal;
    case VT_I4: return aValue.lVal;
    case VT_INT: return aValue.intVal;
    case VT_UI1: return aValue.bVal;
    case VT_UI2: return aValue.uiVal;
    case VT_UI4: return aValue.ulVal;
    case VT_UINT: return aValue.uintVal;
    case VT_I8: return aValue.llVal;
    case VT_UI8:
        // Values above the Int64 maximum would turn negative in the cast, so they raise instead.
        if (aValue.ullVal > static_cast<ULONGLONG>(std::numeric_limits<std::int64_t>::max()))
            RaiseOverflow(VT_UI8, "Int64");
        return static_cast<std::int64_t>(aValue.ullVal);
    case VT_R4: return RoundHalfEven(aValue.fltVal, VT_R4);
    case VT_R8: return RoundHalfEven(aValue.dblVal, VT_R8);
    case VT_DATE: return RoundHalfEven(aValue.date, VT_DATE);
    case VT_CY: return RoundCurrency(aValue.cyVal.int64);
    // COM stores True as -1, so a true Boolean reads as -1 here, not 1.
    case VT_BOOL: return aValue.boolVal; // left open by the rules: the stored 16-bit value
    case VT_BSTR: {
        const std::optional<std::int64_t> number = ParseIntegerText(BstrToText(aValue));
        if (!number)
            RaiseVariantTypeMismatch();
        return *number;
    }
    default: RaiseVariantTypeMismatch();
    }
}

std::string UpperCased(std::string aText)
{
    // std::toupper is undefined for negative arguments, hence the cast to unsigned char for bytes
    // above 127.
    for (char& c : aText)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return aText;
}

} // namespace

// The two unsigned 32-bit kinds must be handled before the range check, which would refuse their
// upper half: VT_UI4 4294967295 gives -1, while the same number as VT_I8 raises an overflow.
std::int32_t ToInt32(const Variant& aValue)
{
    const VARIANT value = DereferencedView(aValue.Raw());
    // An unsigned 32-bit value keeps its 32 bits.
    if (value.vt == VT_UI4)
        return static_cast<std::int32_t>(value.ulVal);
    if (value.vt == VT_UINT)
        return static_cast<std::int32_t>(value.uintVal);
    const std::int64_t number = ReadInteger(value);
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        RaiseOverflow(value.vt, "Integer");
    return static_cast<std::int32_t>(number);
}

// Accepts -2147483648 to 4294967295, the signed and unsigned 32-bit ranges together; -1 becomes
// 4294967295.
std::uint32_t ToUInt32(const Variant& aValue)
{
    const VARIANT value = DereferencedView(aValue.Raw());
    const std::int64_t number = ReadInteger(value);
    // Negative values are the signed reading of the same bits (a colour sent as VT_I4).
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::uint32_t>::max())
        RaiseOverflow(value.vt, "DWord");
    return static_cast<std::uint32_t>(number);
}

bool ToBoolean(const Variant& aValue)
{
    const VARIANT value = DereferencedView(aValue.Raw());
    switch (value.vt) {
    case VT_EMPTY: return false;
    case VT_NULL: RaiseVariantTypeCast(VT_NULL, "Boolean");
    case VT_BOOL: return value.boolVal != 0;
    case VT_R4: return value.fltVal != 0;
    case VT_R8: return value.dblVal != 0;
    case VT_DATE: return value.date != 0;
    case VT_CY: return value.cyVal.int64 != 0;
    // Read directly, because ReadInteger would raise for values above the Int64 maximum although
    // they are plainly not zero.
    case VT_UI8: return value.ullVal != 0;
    case VT_BSTR: {
        // The number reading is tried first, and only a text that is no number is compared with
        // the two words. Upper-casing makes that comparison ignore case, so "true" and "True" both
        // work.
        const std::string text = UpperCased(BstrToText(value));
        if (const std::optional<double> number =
                ParseDecimalText(text, RegionalDecimalSeparator(), RegionalThousandSeparator()))
            return *number != 0;
        if (text == "TRUE")
            return true;
        if (text == "FALSE")
            return false;
        RaiseVariantTypeMismatch();
    }
    default:
        if (IsIntegerKind(value.vt))
            return ReadInteger(value) != 0;
        RaiseVariantTypeMismatch();
    }
}

double ToDouble(const Variant& aValue)
{
    const VARIANT value = DereferencedView(aValue.Raw());
    switch (value.vt) {
    case VT_EMPTY: return 0;
    case VT_NULL: RaiseVariantTypeCast(VT_NULL, "Double");
    case VT_R4: return value.fltVal;
    case VT_R8: return value.dblVal;
    case VT_DATE: return value.date;
    case VT_CY: return static_cast<double>(value.cyVal.int64) / 10000.0;
    // Converted directly, so the upper half of the unsigned range does not run into ReadInteger's
    // overflow.
    case VT_UI8: return static_cast<double>(value.ullVal);
    case VT_BOOL: return value.boolVal; // left open by the rules: the stored 16-bit value
    case VT_BSTR: {
        const std::optional<double> number =
            ParseDecimalText(BstrToText(value), RegionalDecimalSeparator(), RegionalThousandSeparator());
        if (!number)
            RaiseVariantTypeMismatch();
        return *number;
    }
    default:
        if (IsIntegerKind(value.vt))
            return static_cast<double>(ReadInteger(value));
        RaiseVariantTypeMismatch();
    }
}

float ToSingle(const Variant& aValue)
{
    const double number = ToDouble(aValue);
    // Only finite values can overflow: 1e39 raises, whereas an infinity or NaN exists in single
    // precision too and passes through.
    if (std::isfinite(number) && std::fabs(number) > static_cast<double>(std::numeric_limits<float>::max()))
        RaiseOverflow(aValue.Type(), "Single");
    return static_cast<float>(number);
}

std::string ToByteString(const Variant& aValue)
{
    // VarToStr would turn a null into an empty text, so it has to be refused before the call.
    if (DereferencedView(aValue.Raw()).vt == VT_NULL)
        RaiseVariantTypeCast(VT_NULL, "String");
    return VarToStr(aValue);
}

quillmark::ole::ComPtr<IDispatch> ToDispatch(const Variant& aValue)
{
    const VARIANT value = DereferencedView(aValue.Raw());
    switch (value.vt) {
    case VT_EMPTY: return nullptr;
    case VT_DISPATCH: return quillmark::ole::ComPtr<IDispatch>(value.pdispVal); // one more reference
    // A null pointer gives a null result without a query. Otherwise QueryInterface supplies the
    // reference that the returned pointer holds, and an object without IDispatch raises.
    case VT_UNKNOWN: {
        if (value.punkVal == nullptr)
            return nullptr;
        quillmark::ole::ComPtr<IDispatch> object;
        if (FAILED(value.punkVal->QueryInterface(IID_IDispatch, object.ReleaseAndGetVoidAddressOf())) || !object)
            RaiseVariantTypeCast(VT_UNKNOWN, "Dispatch");
        return object;
    }
    default: RaiseVariantTypeCast(value.vt, "Dispatch");
    }
}
