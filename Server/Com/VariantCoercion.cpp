#include "Server/Com/VariantCoercion.h"

#include "Server/Com/WideText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace wbs::com {
namespace {

template <class T>
bool CopyReferenced(const T* aPointer, T& aTarget) noexcept
{
    if (aPointer == nullptr)
        return false;
    aTarget = *aPointer;
    return true;
}

bool ReadReference(const VARIANT& aReference, VARIANT& aValue) noexcept
{
    switch (aValue.vt) {
    case VT_UI1: return CopyReferenced(aReference.pbVal, aValue.bVal);
    case VT_I1: return CopyReferenced(aReference.pcVal, aValue.cVal);
    case VT_I2: return CopyReferenced(aReference.piVal, aValue.iVal);
    case VT_UI2: return CopyReferenced(aReference.puiVal, aValue.uiVal);
    case VT_I4: return CopyReferenced(aReference.plVal, aValue.lVal);
    case VT_UI4: return CopyReferenced(aReference.pulVal, aValue.ulVal);
    case VT_INT: return CopyReferenced(aReference.pintVal, aValue.intVal);
    case VT_UINT: return CopyReferenced(aReference.puintVal, aValue.uintVal);
    case VT_I8: return CopyReferenced(aReference.pllVal, aValue.llVal);
    case VT_UI8: return CopyReferenced(aReference.pullVal, aValue.ullVal);
    case VT_R4: return CopyReferenced(aReference.pfltVal, aValue.fltVal);
    case VT_R8: return CopyReferenced(aReference.pdblVal, aValue.dblVal);
    case VT_CY: return CopyReferenced(aReference.pcyVal, aValue.cyVal);
    case VT_DATE: return CopyReferenced(aReference.pdate, aValue.date);
    case VT_BOOL: return CopyReferenced(aReference.pboolVal, aValue.boolVal);
    case VT_ERROR: return CopyReferenced(aReference.pscode, aValue.scode);
    case VT_BSTR: return CopyReferenced(aReference.pbstrVal, aValue.bstrVal);
    case VT_DISPATCH: return CopyReferenced(aReference.ppdispVal, aValue.pdispVal);
    case VT_UNKNOWN: return CopyReferenced(aReference.ppunkVal, aValue.punkVal);
    case VT_DECIMAL:
        if (aReference.pdecVal == nullptr)
            return false;
        aValue.decVal = *aReference.pdecVal;
        aValue.vt = VT_DECIMAL; // the DECIMAL overlays vt
        return true;
    default: return false;
    }
}

std::string_view Trimmed(std::string_view aText) noexcept
{
    const auto first = aText.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return aText.substr(first, aText.find_last_not_of(" \t") - first + 1);
}

std::optional<double> NumberFromText(std::string_view aText) noexcept
{
    std::string_view text = Trimmed(aText);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const std::size_t digitAt = !text.empty() && text.front() == '-' ? 1 : 0;
    // from_chars would also take "inf" and "nan", which are no numbers to a spreadsheet.
    if (text.size() <= digitAt || !(std::isdigit(static_cast<unsigned char>(text[digitAt])) || text[digitAt] == '.'))
        return std::nullopt;
    double number = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || stop != text.data() + text.size())
        return std::nullopt;
    return number;
}

bool EqualsIgnoringCase(std::string_view aText, std::string_view aWord) noexcept
{
    if (aText.size() != aWord.size())
        return false;
    for (std::size_t index = 0; index < aText.size(); ++index)
        if (std::tolower(static_cast<unsigned char>(aText[index])) != std::tolower(static_cast<unsigned char>(aWord[index])))
            return false;
    return true;
}

double DecimalValue(const DECIMAL& aDecimal) noexcept
{
    double value = static_cast<double>(aDecimal.Hi32) * 18446744073709551616.0 + static_cast<double>(aDecimal.Lo64);
    value /= std::pow(10.0, aDecimal.scale);
    return (aDecimal.sign & DECIMAL_NEG) != 0 ? -value : value;
}

// A conversion of an object's default value; an object whose default is an object converts to nothing.
template <class Convert>
auto FromDefaultValue(const VARIANT& anObject, Convert aConvert) -> decltype(aConvert(anObject))
{
    const std::optional<quillmark::ole::UniqueVariant> value = DefaultValueOf(anObject);
    if (!value)
        return std::nullopt;
    return aConvert(*value->Get());
}

// The civil date of a day count from 1 March of year 0 (Howard Hinnant's days-to-civil).
void CivilDate(std::int64_t aDays, std::int64_t& aYear, unsigned& aMonth, unsigned& aDay)
{
    const std::int64_t era = (aDays >= 0 ? aDays : aDays - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(aDays - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    aDay = dayOfYear - (153 * shifted + 2) / 5 + 1;
    aMonth = shifted < 10 ? shifted + 3 : shifted - 9;
    aYear = static_cast<std::int64_t>(yearOfEra) + era * 400 + (aMonth <= 2 ? 1 : 0);
}

} // namespace

std::optional<quillmark::ole::UniqueVariant> DefaultValueOf(const VARIANT& anObject)
{
    if (anObject.vt != VT_DISPATCH || anObject.pdispVal == nullptr)
        return std::nullopt;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    quillmark::ole::UniqueVariant value;
    if (FAILED(anObject.pdispVal->Invoke(DISPID_VALUE, IID_NULL, LOCALE_SYSTEM_DEFAULT,
                                         DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none,
                                         value.ReleaseAndGetAddressOf(), nullptr, nullptr)))
        return std::nullopt;
    if (value->vt == VT_DISPATCH || value->vt == VT_UNKNOWN)
        return std::nullopt;
    return value;
}

std::optional<VARIANT> ValueOf(const VARIANT& anArgument) noexcept
{
    if ((anArgument.vt & VT_BYREF) == 0)
        return anArgument;
    if ((anArgument.vt & VT_ARRAY) != 0) {
        if (anArgument.pparray == nullptr)
            return std::nullopt;
        VARIANT array;
        VariantInit(&array);
        array.vt = static_cast<VARTYPE>(anArgument.vt & ~VT_BYREF);
        array.parray = *anArgument.pparray;
        return array;
    }
    if (anArgument.vt == (VT_BYREF | VT_VARIANT)) {
        // A reference to a VARIANT may itself hold a reference; one more level is all COM allows.
        if (anArgument.pvarVal == nullptr || anArgument.pvarVal->vt == (VT_BYREF | VT_VARIANT))
            return std::nullopt;
        return ValueOf(*anArgument.pvarVal);
    }
    VARIANT value;
    VariantInit(&value);
    value.vt = static_cast<VARTYPE>(anArgument.vt & ~VT_BYREF);
    if (!ReadReference(anArgument, value))
        return std::nullopt;
    return value;
}

bool IsMissing(const VARIANT& aValue) noexcept
{
    return aValue.vt == VT_ERROR && aValue.scode == DISP_E_PARAMNOTFOUND;
}

std::optional<double> AsDouble(const VARIANT& aValue)
{
    switch (aValue.vt) {
    case VT_EMPTY: return 0.0;
    case VT_UI1: return aValue.bVal;
    case VT_I1: return aValue.cVal;
    case VT_I2: return aValue.iVal;
    case VT_UI2: return aValue.uiVal;
    case VT_I4: return aValue.lVal;
    case VT_UI4: return aValue.ulVal;
    case VT_INT: return aValue.intVal;
    case VT_UINT: return aValue.uintVal;
    case VT_I8: return static_cast<double>(aValue.llVal);
    case VT_UI8: return static_cast<double>(aValue.ullVal);
    case VT_R4: return std::isfinite(aValue.fltVal) ? std::optional<double>(aValue.fltVal) : std::nullopt;
    case VT_R8: return std::isfinite(aValue.dblVal) ? std::optional<double>(aValue.dblVal) : std::nullopt;
    case VT_CY: return static_cast<double>(aValue.cyVal.int64) / 10000.0;
    case VT_DATE: return std::isfinite(aValue.date) ? std::optional<double>(aValue.date) : std::nullopt;
    case VT_BOOL: return aValue.boolVal != VARIANT_FALSE ? -1.0 : 0.0;
    case VT_DECIMAL: return DecimalValue(aValue.decVal);
    case VT_BSTR: return NumberFromText(Utf8FromBstr(aValue.bstrVal));
    case VT_DISPATCH: return FromDefaultValue(aValue, [](const VARIANT& aDefault) { return AsDouble(aDefault); });
    default: return std::nullopt;
    }
}

std::optional<LONG> AsLong(const VARIANT& aValue)
{
    const std::optional<double> number = AsDouble(aValue);
    if (!number)
        return std::nullopt;
    const double rounded = std::nearbyint(*number); // the default rounding mode: half to even
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return std::nullopt;
    return static_cast<LONG>(rounded);
}

std::optional<bool> AsBool(const VARIANT& aValue)
{
    if (aValue.vt == VT_DISPATCH)
        return FromDefaultValue(aValue, [](const VARIANT& aDefault) { return AsBool(aDefault); });
    if (aValue.vt == VT_BOOL)
        return aValue.boolVal != VARIANT_FALSE;
    if (aValue.vt == VT_BSTR) {
        const std::string text = Utf8FromBstr(aValue.bstrVal);
        const std::string_view word = Trimmed(text);
        if (EqualsIgnoringCase(word, "true"))
            return true;
        if (EqualsIgnoringCase(word, "false"))
            return false;
    }
    const std::optional<double> number = AsDouble(aValue);
    if (!number)
        return std::nullopt;
    return *number != 0;
}

std::optional<std::string> AsText(const VARIANT& aValue)
{
    switch (aValue.vt) {
    case VT_BSTR: return Utf8FromBstr(aValue.bstrVal);
    case VT_EMPTY: return std::string();
    case VT_BOOL: return std::string(aValue.boolVal != VARIANT_FALSE ? "True" : "False");
    case VT_DATE: return DateText(aValue.date);
    case VT_DISPATCH: return FromDefaultValue(aValue, [](const VARIANT& aDefault) { return AsText(aDefault); });
    default: break;
    }
    const std::optional<double> number = AsDouble(aValue);
    if (!number)
        return std::nullopt;
    return NumberText(*number);
}

std::string NumberText(double aNumber)
{
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, "%.15G", aNumber);
    return std::string(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
}

std::optional<std::string> DateText(double aDate)
{
    // Day 0 is 30 December 1899; the time is the fraction's distance from midnight either way.
    if (!std::isfinite(aDate) || aDate < -657434.0 || aDate >= 2958466.0)
        return std::nullopt;
    const double wholeDays = std::trunc(aDate);
    auto seconds = static_cast<std::int64_t>(std::llround(std::fabs(aDate - wholeDays) * 86400.0));
    std::int64_t days = static_cast<std::int64_t>(wholeDays);
    if (seconds >= 86400) { // rounded up to the next midnight
        seconds -= 86400;
        days += aDate < 0 ? -1 : 1;
    }
    char buffer[64];
    std::string text;
    if (days != 0) {
        std::int64_t year = 0;
        unsigned month = 0;
        unsigned day = 0;
        CivilDate(days + 693899, year, month, day); // 30 December 1899 from 1 March of year 0
        std::snprintf(buffer, sizeof buffer, "%u/%u/%lld", month, day, static_cast<long long>(year));
        text = buffer;
    }
    if (seconds != 0 || days == 0) {
        const auto hour = static_cast<int>(seconds / 3600);
        std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d %s", hour % 12 == 0 ? 12 : hour % 12,
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60), hour < 12 ? "AM" : "PM");
        text += (text.empty() ? "" : " ") + std::string(buffer);
    }
    return text;
}

} // namespace wbs::com
