// The check day and time of a schedule in the forms the layers count them.
#include <gtest/gtest.h>

#include "model/DayAndTime.h"

namespace vellum {
namespace {

TEST(DayAndTime, TimeOfDayOfADateTimeValue)
{
    constexpr double kSecond = 1.0 / 86400;
    struct Case {
        TDateTime value;
        TimeOfDay time;
    } cases[] = {
        {0, {0, 0, 0}},
        {0.5, {12, 0, 0}},
        {2.0 / 24, {2, 0, 0}},
        {(14 * 3600 + 5 * 60 + 9) * kSecond, {14, 5, 9}},
        {45000.75, {18, 0, 0}},                       // the date part means nothing
        {-1.25, {6, 0, 0}},                           // before day 0 the fraction counts the same
        {(14 * 3600 + 5 * 60) * kSecond - 1e-9, {14, 5, 0}},  // stored a hair below the minute
        {1 - 0.4 * kSecond, {0, 0, 0}},               // rounds up to the next midnight
    };
    for (const auto& c : cases) {
        const TimeOfDay time = TimeOfDayFrom(c.value);
        EXPECT_EQ(time, c.time) << c.value << " gave " << time.hour << ':' << time.minute << ':' << time.second;
    }
}

TEST(DayAndTime, EverySecondOfADayReadsBackAsItself)
{
    for (int s = 0; s < 86400; ++s) {
        const TimeOfDay time{s / 3600, s / 60 % 60, s % 60};
        ASSERT_EQ(TimeOfDayFrom(DateTimeOf(time)), time) << s;
    }
}

TEST(DayAndTime, WeekdaysCountedFromMondayAndListedMondayFirst)
{
    struct Case {
        TvlDay day;
        int isoWeekday;
        int position;
    } cases[] = {
        {TvlDay::Monday, 1, 0},
        {TvlDay::Saturday, 6, 5},
        {TvlDay::Sunday, 7, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DayOfIsoWeekday(c.isoWeekday), c.day) << c.isoWeekday;
        EXPECT_EQ(IsoWeekdayOf(c.day), c.isoWeekday) << c.isoWeekday;
        EXPECT_EQ(DayAtMondayFirstPosition(c.position), c.day) << c.position;
        EXPECT_EQ(MondayFirstPositionOf(c.day), c.position) << c.position;
    }
    for (int p = 0; p < 7; ++p) {
        EXPECT_EQ(MondayFirstPositionOf(DayAtMondayFirstPosition(p)), p);
        EXPECT_EQ(IsoWeekdayOf(DayOfIsoWeekday(p + 1)), p + 1);
    }
}

}  // namespace
}  // namespace vellum
