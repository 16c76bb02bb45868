#include "Source/ExcelUtilities/RegionalSettings.h"

#include <clocale>
#include <ctime>

char RegionalDecimalSeparator()
{
    const std::lconv* conventions = std::localeconv();
    if (conventions == nullptr || conventions->decimal_point == nullptr || conventions->decimal_point[0] == '\0')
        return '.';
    return conventions->decimal_point[0];
}

char RegionalThousandSeparator()
{
    const std::lconv* conventions = std::localeconv();
    if (conventions == nullptr || conventions->thousands_sep == nullptr)
        return '\0';
    return conventions->thousands_sep[0];
}

std::string RegionalShortDate(int aYear, unsigned aMonth, unsigned aDay)
{
    std::tm civil{};
    civil.tm_year = aYear - 1900;
    civil.tm_mon = static_cast<int>(aMonth) - 1;
    civil.tm_mday = static_cast<int>(aDay);
    char text[64];
    // %x is the locale's own short date; a two-digit year there is the locale's choice.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k"
    const std::size_t length = std::strftime(text, sizeof text, "%x", &civil);
#pragma GCC diagnostic pop
    return std::string(text, length);
}
