/*
 * Reads the user's regional settings from the platform and serves separators and dates from that
 * one stored copy. Two versions of ReadSettings, chosen by _WIN32, fill the same structure, so the
 * accessors at the end need no platform code. The first accessor call triggers the read through
 * Settings(), and later calls use what was stored then.
 */
#include "Source/ExcelUtilities/RegionalSettings.h"

#ifdef _WIN32
#include "Platform/Ole/Ole.h"
#else
#include <langinfo.h>
#include <locale.h>
#endif

namespace {

// The initial values matter: on POSIX the structure is returned with them when no locale can be
// opened, and on Windows ShortDate keeps its value when the system gives no format.
struct TRegionalSettings {
    char Decimal = '.';
    char Thousands = '\0';
    std::string ShortDate = "MM/dd/yy";
    TDateNames Names;
};

#ifdef _WIN32

std::string LocaleText(LCTYPE anItem)
{
    // GetLocaleInfoA returns 0 on failure, which includes a text too long for this buffer; the
    // caller then gets an empty string.
    char text[128] = {};
    return GetLocaleInfoA(LOCALE_USER_DEFAULT, anItem, text, sizeof text) > 0 ? std::string(text) : std::string();
}

TRegionalSettings ReadSettings()
{
    TRegionalSettings settings;
    const std::string decimal = LocaleText(LOCALE_SDECIMAL);
    settings.Decimal = decimal.empty() ? '.' : decimal[0];
    // An empty string's c_str() starts with its terminator, so a missing separator becomes '\0'.
    // Of a longer separator only the first byte is kept.
    settings.Thousands = LocaleText(LOCALE_STHOUSAND).c_str()[0];
    if (const std::string format = LocaleText(LOCALE_SSHORTDATE); !format.empty())
        settings.ShortDate = format;
    for (int month = 0; month < 12; ++month) {
        settings.Names.ShortMonths[month] = LocaleText(LOCALE_SABBREVMONTHNAME1 + month);
        settings.Names.Months[month] = LocaleText(LOCALE_SMONTHNAME1 + month);
    }
    // Windows counts Monday first (LOCALE_SDAYNAME1); the names here start on Sunday.
    for (int day = 0; day < 7; ++day) {
        // (day + 6) % 7 turns Sunday's 0 into 6, the last Windows name, and Monday's 1 into 0.
        settings.Names.ShortDays[day] = LocaleText(LOCALE_SABBREVDAYNAME1 + (day + 6) % 7);
        settings.Names.Days[day] = LocaleText(LOCALE_SDAYNAME1 + (day + 6) % 7);
    }
    return settings;
}

#else

TRegionalSettings ReadSettings()
{
    TRegionalSettings settings;
    const locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    // newlocale fails when the environment names a locale that is not installed, so the C locale
    // stands in.
    const locale_t locale =
        user != static_cast<locale_t>(nullptr) ? user : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return settings;
    const char* decimal = nl_langinfo_l(RADIXCHAR, locale);
    settings.Decimal = decimal != nullptr && decimal[0] != '\0' ? decimal[0] : '.';
    const char* thousands = nl_langinfo_l(THOUSEP, locale);
    settings.Thousands = thousands != nullptr ? thousands[0] : '\0';
    if (const char* format = nl_langinfo_l(D_FMT, locale); format != nullptr && format[0] != '\0')
        settings.ShortDate = WindowsDateFormatFromPosix(format);
    for (int month = 0; month < 12; ++month) {
        settings.Names.ShortMonths[month] = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + month), locale);
        settings.Names.Months[month] = nl_langinfo_l(static_cast<nl_item>(MON_1 + month), locale);
    }
    for (int day = 0; day < 7; ++day) {
        settings.Names.ShortDays[day] = nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + day), locale);
        settings.Names.Days[day] = nl_langinfo_l(static_cast<nl_item>(DAY_1 + day), locale);
    }
    // The strings from nl_langinfo_l belong to the locale, so it may be freed only after they have
    // been copied into settings.
    freelocale(locale);
    return settings;
}

#endif

// Read once: the settings do not change while the program runs, and every log line of a
// number asks for the decimal separator.
const TRegionalSettings& Settings()
{
    static const TRegionalSettings settings = ReadSettings();
    return settings;
}

} // namespace

char RegionalDecimalSeparator() { return Settings().Decimal; }

char RegionalThousandSeparator() { return Settings().Thousands; }

const std::string& RegionalShortDateFormat() { return Settings().ShortDate; }

std::string RegionalShortDate(int aYear, unsigned aMonth, unsigned aDay)
{
    return FormatDate(Settings().ShortDate, aYear, aMonth, aDay, Settings().Names);
}
