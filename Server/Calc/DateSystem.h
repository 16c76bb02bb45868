#pragma once
// The 1900 date system: a date is the count of days since 1899-12-31 (1 is 1900-01-01), and the
// day 60 is 1900-02-29, a day that did not exist, kept because the first spreadsheets counted 1900
// as a leap year and files still rely on it. Times are fractions of a day.

#include <cstdint>
#include <optional>

namespace wbs::calc {

struct CivilDate {
    int year = 1900;
    int month = 1; // 1..12
    int day = 1;   // 1..31; 0 for the day before 1900-01-01 (serial 0)
};

constexpr double kLastSerial = 2958465; // 9999-12-31

// The serial of a date; months and days outside their range carry over (month 13 is January of
// the next year, day 0 the last of the month before), as DATE does. Nothing before serial 0 or
// after 9999-12-31.
std::optional<double> SerialFromDate(long long aYear, long long aMonth, long long aDay);

// The date of a serial's whole days, for 0 <= aSerial <= kLastSerial.
CivilDate DateFromSerial(double aSerial);

// 1 (Sunday) to 7 (Saturday).
int WeekdayOfSerial(double aSerial);

// The serial of a moment of this computer's clock in local time.
double NowSerial();

// The 1904 system counts from 1904-01-01: its serials are the 1900 system's less 1462 days. The
// functions above speak the 1900 system; a workbook in the 1904 one converts at its edges.
constexpr double k1904Offset = 1462;
inline double To1900System(double aSerial, bool aDate1904) { return aDate1904 ? aSerial + k1904Offset : aSerial; }
inline double From1900System(double aSerial, bool aDate1904) { return aDate1904 ? aSerial - k1904Offset : aSerial; }

} // namespace wbs::calc
