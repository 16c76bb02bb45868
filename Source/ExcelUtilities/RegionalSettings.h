#pragma once

// The user's regional settings that the text forms of numbers and dates follow.

#include <string>

// The decimal separator of the user's regional settings ('.' in the C locale).
char RegionalDecimalSeparator();
// The thousands separator of the user's regional settings; '\0' when there is none.
char RegionalThousandSeparator();
// The date of the given civil day in the user's short date format.
std::string RegionalShortDate(int aYear, unsigned aMonth, unsigned aDay);
