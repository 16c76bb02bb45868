#pragma once
// Dates as cells hold them: serial numbers of days, the time as the fraction of a day. In the
// 1900 date system 1 is 1 January 1900 and 60 the 29 February 1900 the application counts though
// it never was; in the 1904 system 0 is 1 January 1904.

#include <optional>

namespace wbs {

struct CivilDate {
    int year = 1900;
    int month = 1; // 1 to 12
    int day = 1;   // 1 to the month's last
};

// Whether the day exists (29 February only in leap years).
bool IsValidDate(const CivilDate& aDate);

// The serial of the date, or none before the system's first day or after 31 December 9999.
std::optional<double> SerialOfDate(const CivilDate& aDate, bool aDate1904 = false);

// The fraction of a day: 0.5 for noon. No check of the ranges: 25 hours is 25/24.
double SerialOfTime(double anHours, double aMinutes, double aSeconds);

} // namespace wbs
