#pragma once

// Dates in a short date format written as Windows writes one (LOCALE_SSHORTDATE): "M/d/yyyy",
// "dd.MM.yyyy", "dd-MMM-yy" with 'quoted' text. POSIX locales give theirs as a strftime format
// (d_fmt), which is turned into that form first, so both systems format through one code.

#include <array>
#include <string>
#include <string_view>

// The names a format may show, in the user's language ("Jan", "January", "Mon", "Monday").
struct TDateNames {
    std::array<std::string, 12> ShortMonths;
    std::array<std::string, 12> Months;
    std::array<std::string, 7> ShortDays; // Sunday first
    std::array<std::string, 7> Days;
};

// "%d.%m.%Y" becomes "dd.MM.yyyy", "%m/%d/%y" "MM/dd/yy", "%e-%b-%Y" "d-MMM-yyyy"; letters
// of the format's own text are quoted, a conversion this form has no picture for too.
std::string WindowsDateFormatFromPosix(std::string_view aFormat);

// The civil day written in aFormat: d dd ddd dddd, M MM MMM MMMM, y yy yyyy, g gg (the era),
// 'text' ('' for a quote); anything else as it is. The year is shown without a sign.
std::string FormatDate(std::string_view aFormat, int aYear, unsigned aMonth, unsigned aDay, const TDateNames& aNames);
