// Short date formats: a POSIX locale's d_fmt in Windows' form, and a day written in that form.

#include "Source/ExcelUtilities/ShortDateFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(ShortDateFormat, PosixFormatsBecomeWindowsPictures)
{
    const struct {
        const char* posix;
        const char* windows;
    } formats[] = {
        {"%m/%d/%y", "MM/dd/yy"},   // the C locale
        {"%m/%d/%Y", "MM/dd/yyyy"}, // en_US
        {"%d.%m.%Y", "dd.MM.yyyy"}, // de_DE
        {"%Y-%m-%d", "yyyy-MM-dd"},
        {"%F", "yyyy-MM-dd"},
        {"%D", "MM/dd/yy"},
        {"%e-%b-%Y", "d-MMM-yyyy"},
        {"%-d/%-m/%Y", "d/M/yyyy"}, // glibc's unpadded forms
        {"%a %d %B %Y", "ddd dd MMMM yyyy"},
        {"%Ey/%Om/%Od", "yy/MM/dd"}, // alternative era and digits: the plain forms
        // ja_JP: the year, month and day each followed by its character
        {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", "yyyy\xE5\xB9\xB4MM\xE6\x9C\x88"
                                                       "dd\xE6\x97\xA5"},
        {"%d de %B de %Y", "dd' de 'MMMM' de 'yyyy"}, // letters of the text are quoted
        {"it's %d", "'it''s 'dd"},
        {"%d%%", "dd%"},
        {"%d %q", "dd' %q'"}, // no picture for %q: shown as written
        {"%", "%"},
    };
    for (const auto& f : formats)
        EXPECT_EQ(WindowsDateFormatFromPosix(f.posix), f.windows) << f.posix;
}

TEST(ShortDateFormat, WritesADayInAWindowsPicture)
{
    TDateNames names;
    names.ShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    names.Months = {"January", "February", "March",     "April",   "May",      "June",
                    "July",    "August",   "September", "October", "November", "December"};
    names.ShortDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    names.Days = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    const struct {
        const char* picture;
        int year;
        unsigned month;
        unsigned day;
        const char* text;
    } days[] = {
        {"M/d/yyyy", 2000, 1, 1, "1/1/2000"}, // en-US
        {"dd.MM.yyyy", 2000, 1, 1, "01.01.2000"},
        {"MM/dd/yy", 2020, 1, 2, "01/02/20"},
        {"y", 2005, 1, 1, "5"},
        {"yy", 2005, 1, 1, "05"},
        {"yyy", 2005, 1, 1, "2005"},
        {"yyyy", 100, 1, 1, "100"},
        {"dddd, MMMM d, yyyy", 2020, 1, 2, "Thursday, January 2, 2020"},
        {"ddd dd-MMM-yy", 1899, 12, 30, "Sat 30-Dec-99"},
        {"ddd", 1600, 3, 1, "Wed"},
        {"'Day' d", 2020, 1, 2, "Day 2"},
        {"d 'o''clock'", 2020, 1, 2, "2 o'clock"},
        {"gg yyyy", 2020, 1, 2, "A.D. 2020"},
        {"yyyy-MM-dd", 9999, 12, 31, "9999-12-31"},
        {"d/M", 2020, 11, 30, "30/11"},
    };
    for (const auto& d : days)
        EXPECT_EQ(FormatDate(d.picture, d.year, d.month, d.day, names), d.text) << d.picture;
}

} // namespace
