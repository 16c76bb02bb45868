#include "Server/Calc/DateSystem.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace wbs::calc {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
long long DaysFromCivil(long long aYear, unsigned aMonth, unsigned aDay)
{
    aYear -= aMonth <= 2;
    const long long era = (aYear >= 0 ? aYear : aYear - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(aYear - era * 400);
    const unsigned dayOfYear = (153 * (aMonth + (aMonth > 2 ? -3 : 9)) + 2) / 5 + aDay - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

CivilDate CivilFromDays(long long aDays)
{
    aDays += 719468;
    const long long era = (aDays >= 0 ? aDays : aDays - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(aDays - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const unsigned month = shifted < 10 ? shifted + 3 : shifted - 9;
    const long long year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2);
    return CivilDate{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

const long long kEpoch = DaysFromCivil(1899, 12, 31);

} // namespace

std::optional<double> SerialFromDate(long long aYear, long long aMonth, long long aDay)
{
    if (aYear < 0 || aYear > 9999)
        return std::nullopt;
    if (aYear < 1900)
        aYear += 1900; // a year below 1900 counts from 1900
    // Months carry into years first, then days are counted from the month's first day.
    const long long months = aYear * 12 + (aMonth - 1);
    const long long year = months >= 0 ? months / 12 : (months - 11) / 12;
    const auto month = static_cast<unsigned>(months - year * 12 + 1);
    if (year < 1899 || year > 10000)
        return std::nullopt;
    // The 1900 system's February 1900 has 29 days: from March 1900 on, every first of a month is
    // one day later than the calendar says.
    long long firstOfMonth = DaysFromCivil(year, month, 1) - kEpoch;
    if (firstOfMonth >= 60)
        ++firstOfMonth;
    const long long serial = firstOfMonth + (aDay - 1);
    if (serial < 0 || serial > kLastSerial)
        return std::nullopt;
    return static_cast<double>(serial);
}

CivilDate DateFromSerial(double aSerial)
{
    const auto days = static_cast<long long>(std::floor(aSerial));
    if (days == 0)
        return CivilDate{1900, 1, 0};
    if (days == 60)
        return CivilDate{1900, 2, 29};
    return CivilFromDays(kEpoch + (days > 60 ? days - 1 : days));
}

int WeekdayOfSerial(double aSerial)
{
    // Serial 1 (1900-01-01) counts as a Sunday, as the 1900 system has it; the missing
    // 1900-02-29 keeps every later weekday right.
    const auto days = static_cast<long long>(std::floor(aSerial));
    return static_cast<int>(((days - 1) % 7 + 7) % 7) + 1;
}

double NowSerial()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now); // the C run-time's reentrant form, arguments swapped
#else
    ::localtime_r(&now, &local);
#endif
    const long long days = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                         static_cast<unsigned>(local.tm_mday)) -
                           kEpoch + 1;
    return static_cast<double>(days) + (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

} // namespace wbs::calc
