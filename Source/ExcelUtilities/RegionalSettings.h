#pragma once

// The user's regional settings that the text forms of numbers and dates follow: on Windows the
// system's for the user (GetLocaleInfo), on POSIX systems those of the locale the environment
// names (LANG, LC_ALL, ...), whatever the process's own C locale is, so that the console
// program and the window (whose toolkit selects the environment's locale) show the same.

#include "Source/ExcelUtilities/ShortDateFormat.h"

#include <string>

// The decimal separator of the user's regional settings ('.' in the C locale).
char RegionalDecimalSeparator();
// The thousands separator of the user's regional settings; '\0' when there is none.
char RegionalThousandSeparator();
// The user's short date format, in Windows' form ("M/d/yyyy"; the C locale's "MM/dd/yy").
const std::string& RegionalShortDateFormat();
// The date of the given civil day in the user's short date format.
std::string RegionalShortDate(int aYear, unsigned aMonth, unsigned aDay);
