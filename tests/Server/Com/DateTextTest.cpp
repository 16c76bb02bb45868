// A date given where a text is expected reads as the invariant locale shows it.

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
        {43831.0, "01/01/2020"},
        {43831.75, "01/01/2020 18:00:00"},
        {2.0, "01/01/1900"},
        {60.0, "02/28/1900"},
        {0.0, "00:00:00"},
        {0.5, "12:00:00"},
        {0.6430208333, "15:25:57"},
        {-1.25, "12/29/1899 06:00:00"},
        {2958465.0, "12/31/9999"},
        {43831.99999999, "01/02/2020"}, // a second away from midnight rounds to the next day
    };
    for (const auto& entry : dates)
        EXPECT_EQ(com::DateText(entry.date), entry.text) << entry.date;
    EXPECT_EQ(com::DateText(2958466.0), std::nullopt);
    EXPECT_EQ(com::DateText(-657435.0), std::nullopt);
}

} // namespace
} // namespace wbs::test
