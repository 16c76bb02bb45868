/*
 * Gives variant values their text form, either strictly through VarToStr, which raises for what it
 * cannot show, or leniently through VarToLogStr, which falls back to the name of the kind. Both
 * look at the value through DereferencedView first. Floats, currency and dates then take their
 * separator or format from the regional settings, while integers go straight through
 * std::to_string.
 */
#include "Source/ExcelUtilities/VarToStr.h"

#include "Platform/Rtl/Exception.h"
#include "Source/ExcelUtilities/NumberText.h"
#include "Source/ExcelUtilities/RegionalSettings.h"
#include "Source/ExcelUtilities/VariantKinds.h"

#include <climits>
#include <cmath>

namespace {

// OLE dates count days from 1899-12-30, from 100-01-01 to the last moment of 9999-12-31.
constexpr double FirstOleDay = -657434.0;
// The bound is exclusive, so a time late on the last day, such as 2958465.999, still passes.
constexpr double DayAfterLastOleDay = 2958466.0;
constexpr long long OleDayOfUnixEpoch = 25569;

struct CivilDate {
    long long Year;
    unsigned Month;
    unsigned Day;
};

// Days since 1970-01-01 to a proleptic Gregorian date.
CivilDate CivilFromDays(long long aDays)
{
    // Moves the origin from 1970-01-01 to 0000-03-01, so that a leap day is the last day of its
    // counted year. Day 0 becomes 719468: era 4, year 369 of the era, day of year 306, month index
    // 10, which is 1970-01-01.
    aDays += 719468;
    const long long era = (aDays >= 0 ? aDays : aDays - 146096) / 146097;
    const long long dayOfEra = aDays - era * 146097;
    // Takes out the leap days gathered so far, so that dividing by 365 gives the year within the
    // 400-year era of 146097 days.
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // From March on, the month lengths repeat in groups of five that hold 153 days; index 0 is
    // March and 10 is January.
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const auto day = static_cast<unsigned>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    return CivilDate{yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::string DateText(DATE aDate)
{
    if (!std::isfinite(aDate) || aDate < FirstOleDay || aDate >= DayAfterLastOleDay)
        RaiseVariantTypeMismatch();
    // The date part: the whole days, whatever the sign (the time is the fraction's magnitude).
    const auto days = static_cast<long long>(std::trunc(aDate));
    // Because of the truncation, -1.25 is day -1, 1899-12-29, at six in the morning; rounding down
    // would show the day before.
    const CivilDate date = CivilFromDays(days - OleDayOfUnixEpoch);
    return RegionalShortDate(static_cast<int>(date.Year), date.Month, date.Day);
}

std::string NumberText(double aValue) { return FormatGeneralNumber(aValue, RegionalDecimalSeparator()); }

// True for the kinds that have no text form at all.
bool HasNoText(VARTYPE aType) noexcept
{
    // VT_ARRAY is a flag combined with the element kind, so it is tested as a bit before the
    // switch on whole values.
    if ((aType & VT_ARRAY) != 0)
        return true;
    switch (aType) {
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_ERROR: return true;
    default: return false;
    }
}

} // namespace

std::string BstrToAnsi(BSTR aText)
{
    const UINT length = SysStringLen(aText);
    // WideCharToMultiByte fails for a length of 0, so an empty text has to return here or it would
    // raise below.
    if (aText == nullptr || length == 0)
        return std::string();
    if (length > static_cast<UINT>(INT_MAX))
        RaiseVariantTypeMismatch();
    const int charCount = static_cast<int>(length);
    // The first call only measures, since a character may need more than one byte; the second
    // needs the same flags and length to fit that size. Passing the length explicitly also carries
    // embedded null characters over.
    const int byteCount =
        WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, aText, charCount, nullptr, 0, nullptr, nullptr);
    if (byteCount <= 0)
        RaiseVariantTypeMismatch();
    std::string text(static_cast<std::size_t>(byteCount), '\0');
    WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, aText, charCount, text.data(), byteCount, nullptr, nullptr);
    return text;
}

std::string VarToStr(const Variant& aValue)
{
    const VARIANT value = DereferencedView(aValue.Raw());
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL: return std::string();
    case VT_I1: return std::to_string(static_cast<int>(value.cVal));
    case VT_I2: return std::to_string(value.iVal);
    case VT_I4: return std::to_string(value.lVal);
    case VT_INT: return std::to_string(value.intVal);
    case VT_UI1: return std::to_string(value.bVal);
    case VT_UI2: return std::to_string(value.uiVal);
    case VT_UI4: return std::to_string(value.ulVal);
    case VT_UINT: return std::to_string(value.uintVal);
    case VT_I8: return std::to_string(value.llVal);
    case VT_UI8: return std::to_string(value.ullVal);
    case VT_R4: return NumberText(value.fltVal);
    case VT_R8: return NumberText(value.dblVal);
    // Currency is stored in ten-thousandths: 12345 stands for 1.2345.
    case VT_CY: return NumberText(static_cast<double>(value.cyVal.int64) / 10000.0);
    case VT_DATE: return DateText(value.date);
    case VT_BOOL: return value.boolVal != 0 ? "True" : "False";
    case VT_BSTR: return BstrToAnsi(value.bstrVal);
    default: RaiseVariantTypeMismatch();
    }
}

std::string VarToLogStr(const Variant& aValue)
{
    const VARTYPE type = DereferencedView(aValue.Raw()).vt;
    // Kinds known to have no text are named directly, without raising and catching an exception.
    if (HasNoText(type))
        return VarTypeName(type);
    try {
        return VarToStr(aValue);
    } catch (const EVariantError&) {
        // A kind or value the text form cannot show (a date out of range, text the code page
        // cannot hold): the line names the kind instead.
        return VarTypeName(type);
    }
}
