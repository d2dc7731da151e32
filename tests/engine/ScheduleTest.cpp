#include <gtest/gtest.h>

#include <QLocale>

#include "engine/Schedule.h"

namespace vellum {
namespace {

TEST(ScheduleTest, CheckMinuteMatchesHourAndMinuteOnly)
{
    const QTime at2(2, 0);
    const QDate day(2026, 12, 13);
    EXPECT_FALSE(IsCheckMinute(at2, QDateTime(day, QTime(1, 59, 59))));
    EXPECT_TRUE(IsCheckMinute(at2, QDateTime(day, QTime(2, 0, 0))));
    EXPECT_TRUE(IsCheckMinute(at2, QDateTime(day, QTime(2, 0, 59))));
    EXPECT_FALSE(IsCheckMinute(at2, QDateTime(day, QTime(2, 1, 0))));
    EXPECT_FALSE(IsCheckMinute(at2, QDateTime(day, QTime(14, 0, 0))));
}

TEST(ScheduleTest, CheckDayCountsFromSunday)
{
    // 13 December 2026 is a Sunday.
    for (int offset = 0; offset < 7; ++offset) {
        const QDateTime when(QDate(2026, 12, 13).addDays(offset), QTime(2, 0));
        for (int ordinal = 0; ordinal < 7; ++ordinal)
            EXPECT_EQ(IsCheckDay(ordinal, when), ordinal == offset) << offset << " " << ordinal;
    }
}

TEST(ScheduleTest, ParsesTheCommonTimeForms)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(ParseTimeOfDay("2:00:00 AM"), QTime(2, 0));
    EXPECT_EQ(ParseTimeOfDay("2:30 PM"), QTime(14, 30));
    EXPECT_EQ(ParseTimeOfDay(" 14:05:09 "), QTime(14, 5, 9));
    EXPECT_FALSE(ParseTimeOfDay("25:99").isValid());
    EXPECT_FALSE(ParseTimeOfDay("").isValid());
    QLocale::setDefault(QLocale::system());
}

}  // namespace
}  // namespace vellum
