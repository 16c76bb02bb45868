// Values shown through number formats, as Range.Text shows them.

#include "Server/Workbook/NumberFormat.h"

#include <gtest/gtest.h>

namespace wbs::test {
namespace {

TEST(NumberFormatTest, ShowsValuesAsTheFormatCodesSay)
{
    // Dates are day counts in which 1 is January 1, 1900, and 60 shows as February 29, 1900, a day
    // the real calendar lacks, so 61 is March 1 and 43831 is January 1, 2020. The fraction is the
    // time of day: .75 is 18:00. A comma at the end of the digits divides by a thousand, so
    // 12345678 becomes 12345.678 and shows as 12,346. A second section supplies its own sign,
    // which is why -5 under 0;(0) shows as (5).
    const struct {
        CellValue value;
        const char* format;
        const char* shown;
    } cases[] = {
        {1234.5, "General", "1234.5"},
        {-0.25, "General", "-0.25"},
        {1234.567, "0.00", "1234.57"},
        {-1234.567, "0.00", "-1234.57"},
        {0.5, "0", "1"}, // half away from zero, as the application rounds
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {1234567.0, "#,##0", "1,234,567"},
        {0.0, "#,##0", "0"},
        {0.5, "#.##", ".5"},
        {0.256, "0%", "26%"},
        {0.256, "0.0%", "25.6%"},
        {12345678.0, "#,##0,", "12,346"},
        {42.0, "\"Total: \"0", "Total: 42"},
        {42.0, "0\\ \\k\\g", "42 kg"},
        {-5.0, "0;(0)", "(5)"},
        {0.0, "0;-0;\"zero\"", "zero"},
        {-5.0, "[Red]0.0;[Blue]-0.0", "-5.0"},
        {std::string("abc"), "@", "abc"},
        {std::string("abc"), "0;0;0;\"<\"@\">\"", "<abc>"},
        {43831.0, "m/d/yyyy", "1/1/2020"},
        {43831.0, "dd/mm/yy", "01/01/20"},
        {43831.0, "d-mmm-yyyy", "1-Jan-2020"},
        {43831.0, "dddd, mmmm d", "Wednesday, January 1"},
        {43831.75, "m/d/yyyy h:mm", "1/1/2020 18:00"},
        {0.6430208333, "h:mm:ss AM/PM", "3:25:57 PM"},
        {0.5, "hh:mm", "12:00"},
        {60.0, "yyyy-mm-dd", "1900-02-29"},
        {61.0, "yyyy-mm-dd", "1900-03-01"},
        {1.0, "yyyy-mm-dd", "1900-01-01"},
        {true, "0.00", "TRUE"},
        {1e20, "0.00E+00", "1E+20"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(FormattedText(entry.value, entry.format), entry.shown) << entry.format;
}

TEST(NumberFormatTest, KnowsTheFormatsThatShowDates)
{
    // The last format shows that neither a bracketed locale prefix nor a text section after the
    // date hides the date codes.
    for (const char* dates : {"m/d/yyyy", "dd-mmm-yy", "h:mm", "yyyy", "[$-409]d-mmm;@"})
        EXPECT_TRUE(IsDateFormat(dates)) << dates;
    // Several of these contain a letter that would be a date code if it stood bare: the d in the
    // quoted "day", the escaped d and the d in [Red]. None of them may count.
    for (const char* numbers : {"General", "0.00", "#,##0", "\"day\" 0", "0\\d", "@", "[Red]0"})
        EXPECT_FALSE(IsDateFormat(numbers)) << numbers;
}

} // namespace
} // namespace wbs::test
