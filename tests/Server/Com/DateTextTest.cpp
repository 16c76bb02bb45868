// A date given where a text is expected reads as the system locale shows it.

#include "Server/Com/VariantCoercion.h"

#include <gtest/gtest.h>

namespace wbs::test {
namespace {

TEST(DateTextTest, ShowsTheDayAndATimeOfDayWhenThereIsOne)
{
    const struct {
        double date;
        const char* text;
    } dates[] = {
        {43831.0, "1/1/2020"},
        {43831.75, "1/1/2020 6:00:00 PM"},
        {2.0, "1/1/1900"},
        {60.0, "2/28/1900"},
        {0.0, "12:00:00 AM"},
        {0.5, "12:00:00 PM"},
        {0.6430208333, "3:25:57 PM"},
        {-1.25, "12/29/1899 6:00:00 AM"},
        {2958465.0, "12/31/9999"},
        {43831.99999999, "1/2/2020"}, // a second away from midnight rounds to the next day
    };
    for (const auto& entry : dates)
        EXPECT_EQ(com::DateText(entry.date), entry.text) << entry.date;
    EXPECT_EQ(com::DateText(2958466.0), std::nullopt);
    EXPECT_EQ(com::DateText(-657435.0), std::nullopt);
}

} // namespace
} // namespace wbs::test
