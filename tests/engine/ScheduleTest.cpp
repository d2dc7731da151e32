#include <gtest/gtest.h>

#include "engine/Schedule.h"
#include "model/Moment.h"
#include "support/ScopedEnv.h"

namespace vellum {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// The local calendar of 13 December 2026 (a Sunday) plus `dayOffset` days, at the given time.
std::tm CalendarAt(int dayOffset, int hour, int minute, int second = 0)
{
    return LocalCalendar(LocalMoment(2026, 12, 13 + dayOffset, hours(hour) + minutes(minute)) + seconds(second));
}

TEST(ScheduleTest, CheckMinuteMatchesHourAndMinuteOnly)
{
    const TimeOfDay at2{2, 0, 0};
    EXPECT_FALSE(IsCheckMinute(at2, CalendarAt(0, 1, 59, 59)));
    EXPECT_TRUE(IsCheckMinute(at2, CalendarAt(0, 2, 0)));
    EXPECT_TRUE(IsCheckMinute(at2, CalendarAt(0, 2, 0, 59)));
    EXPECT_FALSE(IsCheckMinute(at2, CalendarAt(0, 2, 1)));
    EXPECT_FALSE(IsCheckMinute(at2, CalendarAt(0, 14, 0)));
}

TEST(ScheduleTest, CheckDayCountsFromSunday)
{
    for (int offset = 0; offset < 7; ++offset) {
        for (int ordinal = 0; ordinal < 7; ++ordinal)
            EXPECT_EQ(IsCheckDay(ordinal, CalendarAt(offset, 2, 0)), ordinal == offset) << offset << " " << ordinal;
    }
}

TEST(ScheduleTest, ParsesTheCommonTimeForms)
{
    const test::ScopedEnv locale("LC_ALL", "C.UTF-8");
    struct Case {
        const char* text;
        std::optional<TimeOfDay> time;
    };
    const Case cases[] = {
        {"2:00:00 AM", TimeOfDay{2, 0, 0}},
        {"2:30 PM", TimeOfDay{14, 30, 0}},
        {"12:15 am", TimeOfDay{0, 15, 0}},
        {" 14:05:09 ", TimeOfDay{14, 5, 9}},
        {"14:05", TimeOfDay{14, 5, 0}},
        {"02:00:00 CET", TimeOfDay{2, 0, 0}},  // as CheckTime stores it
        {"3:30:00 PM", TimeOfDay{15, 30, 0}},   // PM is no time zone
        {"25:99", std::nullopt},
        {"13:00 PM", std::nullopt},
        {"14:05:09 and more", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseTimeOfDay(c.text), c.time) << c.text;
}

}  // namespace
}  // namespace vellum
