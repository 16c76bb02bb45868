// Dates and times: serial days, fractions for the time of day. Serials are converted to the 1900
// system where a workbook counts in the 1904 one, at the arguments and at the results.

#include "Server/Calc/ArgumentRules.h"
#include "Server/Calc/Coercion.h"
#include "Server/Calc/DateSystem.h"
#include "Server/Calc/FunctionLibrary.h"
#include "Server/Calc/UnicodeText.h"

#include <cmath>

namespace wbs::calc {
namespace {

using Arguments = std::span<Operand>;

// A serial argument in the 1900 system: a number of the workbook's system from its day 0 to
// 9999-12-31, else #NUM!.
std::optional<CellError> SerialArgument(CallContext& aContext, Arguments anArguments, std::size_t anIndex,
                                        double& aSerial)
{
    if (const auto error = NumberArgument(aContext, anArguments, anIndex, aSerial))
        return error;
    if (aSerial < 0)
        return CellError::Num;
    aSerial = To1900System(aSerial, aContext.Date1904());
    if (aSerial >= kLastSerial + 1)
        return CellError::Num;
    return std::nullopt;
}

// A 1900-system serial as the workbook's result; a date before its first day is #NUM!.
CellValue SerialResult(CallContext& aContext, std::optional<double> aSerial)
{
    if (!aSerial)
        return CellValue{CellError::Num};
    const double serial = From1900System(*aSerial, aContext.Date1904());
    return serial < 0 ? CellValue{CellError::Num} : CellValue{serial};
}

Operand Date(CallContext& aContext, Arguments anArguments)
{
    long long parts[3] = {};
    for (std::size_t index = 0; index < 3; ++index)
        if (const auto error = IntegerArgument(aContext, anArguments, index, parts[index]))
            return CellValue{*error};
    return SerialResult(aContext, SerialFromDate(parts[0], parts[1], parts[2]));
}

template <int CivilDate::*kPart>
Operand DatePart(CallContext& aContext, Arguments anArguments)
{
    double serial = 0;
    if (const auto error = SerialArgument(aContext, anArguments, 0, serial))
        return CellValue{*error};
    return CellValue{static_cast<double>(DateFromSerial(serial).*kPart)};
}

// TIME(hour, minute, second): the fraction of a day, whole days dropped; negative is #NUM!.
Operand Time(CallContext& aContext, Arguments anArguments)
{
    long long parts[3] = {};
    for (std::size_t index = 0; index < 3; ++index)
        if (const auto error = IntegerArgument(aContext, anArguments, index, parts[index]))
            return CellValue{*error};
    const long long seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
    if (seconds < 0)
        return CellValue{CellError::Num};
    return CellValue{static_cast<double>(seconds % 86400) / 86400.0};
}

// HOUR, MINUTE, SECOND of a serial's time of day, rounded to the second.
template <int kUnitSeconds, int kModulus>
Operand TimePart(CallContext& aContext, Arguments anArguments)
{
    double serial = 0;
    if (const auto error = SerialArgument(aContext, anArguments, 0, serial))
        return CellValue{*error};
    const auto seconds = static_cast<long long>(std::round((serial - std::floor(serial)) * 86400.0)) % 86400;
    return CellValue{static_cast<double>(seconds / kUnitSeconds % kModulus)};
}

Operand Today(CallContext& aContext, Arguments) { return SerialResult(aContext, std::floor(NowSerial())); }
Operand Now(CallContext& aContext, Arguments) { return SerialResult(aContext, NowSerial()); }

// WEEKDAY(serial, [type]): 1 counts 1 (Sunday) to 7, 2 counts 1 (Monday) to 7, 3 counts 0 (Monday) to 6.
Operand Weekday(CallContext& aContext, Arguments anArguments)
{
    double serial = 0;
    long long type = 1;
    if (const auto error = SerialArgument(aContext, anArguments, 0, serial))
        return CellValue{*error};
    if (const auto error = IntegerArgument(aContext, anArguments, 1, type, 1))
        return CellValue{*error};
    const int sundayFirst = WeekdayOfSerial(serial);
    switch (type) {
    case 1: return CellValue{static_cast<double>(sundayFirst)};
    case 2: return CellValue{static_cast<double>((sundayFirst + 5) % 7 + 1)};
    case 3: return CellValue{static_cast<double>((sundayFirst + 5) % 7)};
    default: return CellValue{CellError::Num};
    }
}

int DaysInMonth(int aYear, int aMonth)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (aYear % 4 == 0 && aYear % 100 != 0) || aYear % 400 == 0 || aYear == 1900;
    return aMonth == 2 && leap ? 29 : kDays[aMonth - 1];
}

// EDATE and EOMONTH: months later, on the same day (or the month's last when it has fewer days),
// or on the last day of that month.
template <bool kEndOfMonth>
Operand MonthsLater(CallContext& aContext, Arguments anArguments)
{
    double serial = 0;
    long long months = 0;
    if (const auto error = SerialArgument(aContext, anArguments, 0, serial))
        return CellValue{*error};
    if (const auto error = IntegerArgument(aContext, anArguments, 1, months))
        return CellValue{*error};
    const CivilDate start = DateFromSerial(serial);
    const long long total = static_cast<long long>(start.year) * 12 + (start.month - 1) + months;
    const long long year = total / 12;
    const int month = static_cast<int>(total % 12) + 1;
    if (year < 1900 || year > 9999)
        return CellValue{CellError::Num};
    const int last = DaysInMonth(static_cast<int>(year), month);
    const int day = kEndOfMonth ? last : std::min(std::max(start.day, 1), last);
    return SerialResult(aContext, SerialFromDate(year, month, day));
}

// DATEDIF(start, end, unit): whole years, months or days between two dates ("Y", "M", "D"), or
// the rest after whole years or months ("YM", "YD", "MD"); a start after the end is #NUM!.
Operand DateDif(CallContext& aContext, Arguments anArguments)
{
    double from = 0;
    double to = 0;
    std::string unit;
    if (const auto error = SerialArgument(aContext, anArguments, 0, from))
        return CellValue{*error};
    if (const auto error = SerialArgument(aContext, anArguments, 1, to))
        return CellValue{*error};
    if (const auto error = TextArgument(aContext, anArguments, 2, unit))
        return CellValue{*error};
    from = std::floor(from);
    to = std::floor(to);
    if (from > to)
        return CellValue{CellError::Num};
    unit = UpperCase(unit);
    const CivilDate start = DateFromSerial(from);
    const CivilDate end = DateFromSerial(to);
    int months = (end.year - start.year) * 12 + (end.month - start.month);
    if (end.day < start.day)
        --months;
    if (unit == "D")
        return CellValue{to - from};
    if (unit == "M")
        return CellValue{static_cast<double>(months)};
    if (unit == "Y")
        return CellValue{static_cast<double>(months / 12)};
    if (unit == "YM")
        return CellValue{static_cast<double>(months % 12)};
    if (unit == "MD") {
        // The days since the start's day of the month in the month before the end (that month's
        // last day when it is shorter).
        if (end.day >= start.day)
            return CellValue{static_cast<double>(end.day - start.day)};
        const int previousMonth = end.month == 1 ? 12 : end.month - 1;
        const int previousYear = end.month == 1 ? end.year - 1 : end.year;
        const int day = std::min(start.day, DaysInMonth(previousYear, previousMonth));
        const auto since = SerialFromDate(previousYear, previousMonth, day);
        return since ? CellValue{to - *since} : CellValue{CellError::Num};
    }
    if (unit == "YD") {
        // The days from the start's anniversary on or before the end.
        int year = end.year;
        if (end.month < start.month || (end.month == start.month && end.day < start.day))
            --year;
        const auto anniversary = SerialFromDate(year, start.month, std::min(start.day, DaysInMonth(year, start.month)));
        return anniversary ? CellValue{to - *anniversary} : CellValue{CellError::Num};
    }
    return CellValue{CellError::Num};
}

constexpr FunctionSpec kDates[] = {
    {"DATE", 3, 3, Date},
    {"YEAR", 1, 1, DatePart<&CivilDate::year>},
    {"MONTH", 1, 1, DatePart<&CivilDate::month>},
    {"DAY", 1, 1, DatePart<&CivilDate::day>},
    {"TIME", 3, 3, Time},
    {"HOUR", 1, 1, TimePart<3600, 24>},
    {"MINUTE", 1, 1, TimePart<60, 60>},
    {"SECOND", 1, 1, TimePart<1, 60>},
    {"TODAY", 0, 0, Today, true},
    {"NOW", 0, 0, Now, true},
    {"WEEKDAY", 1, 2, Weekday},
    {"EDATE", 2, 2, MonthsLater<false>},
    {"EOMONTH", 2, 2, MonthsLater<true>},
    {"DATEDIF", 3, 3, DateDif},
};

} // namespace

std::span<const FunctionSpec> DateFunctions() { return kDates; }

} // namespace wbs::calc
