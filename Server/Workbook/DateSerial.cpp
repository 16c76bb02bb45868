/*
 * Turns calendar dates and times of day into day serials. A date is validated, counted in days
 * from 1970, then rebased to the first day of the chosen date system.
 */
#include "Server/Workbook/DateSerial.h"

namespace wbs {
namespace {

bool IsLeapYear(int aYear) { return (aYear % 4 == 0 && aYear % 100 != 0) || aYear % 400 == 0; }

int DaysInMonth(int aYear, int aMonth)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return aMonth == 2 && IsLeapYear(aYear) ? 29 : days[aMonth - 1];
}

// Days from 1 January 1970 to the date, in the proleptic Gregorian calendar.
long long DaysFromCivil(int aYear, int aMonth, int aDay)
{
    // Years run from March here, which puts the leap day last, so the month lengths before it
    // never vary.
    const int year = aYear - (aMonth <= 2 ? 1 : 0);
    // Division truncates towards zero; taking off 399 first makes negative years round down.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (aMonth + (aMonth > 2 ? -3 : 9)) + 2) / 5 + aDay - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<long long>(era) * 146097 + dayOfEra - 719468;
}

} // namespace

bool IsValidDate(const CivilDate& aDate)
{
    // The month is checked first because DaysInMonth indexes its table with it.
    return aDate.month >= 1 && aDate.month <= 12 && aDate.day >= 1 && aDate.day <= DaysInMonth(aDate.year, aDate.month);
}

std::optional<double> SerialOfDate(const CivilDate& aDate, bool aDate1904)
{
    if (!IsValidDate(aDate) || aDate.year > 9999)
        return std::nullopt;
    const long long days = DaysFromCivil(aDate.year, aDate.month, aDate.day);
    if (aDate1904) {
        const long long serial = days - DaysFromCivil(1904, 1, 1);
        return serial < 0 ? std::nullopt : std::optional<double>(static_cast<double>(serial));
    }
    // 28 February 1900 gives 59 and stays; 1 March gives 60 and is returned as 61.
    const long long serial = days - DaysFromCivil(1899, 12, 31);
    if (serial < 1)
        return std::nullopt;
    // From 1 March 1900 on, one more for the 29 February the system counts.
    return static_cast<double>(serial >= 60 ? serial + 1 : serial);
}

double SerialOfTime(double anHours, double aMinutes, double aSeconds)
{
    return (anHours * 3600.0 + aMinutes * 60.0 + aSeconds) / 86400.0;
}

} // namespace wbs
