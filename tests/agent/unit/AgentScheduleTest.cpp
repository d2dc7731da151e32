// When the agent checks: the schedule against the last check, and the wait a busy server asked for.
#include <gtest/gtest.h>

#include "AgentSchedule.h"

namespace vellum::agent {
namespace {

// Tuesday, 15 December 2026, local time.
QDateTime At(int day, int hour, int minute) { return QDateTime(QDate(2026, 12, day), QTime(hour, minute)); }

TEST(AgentSchedule, CheckIsDue)
{
    const QTime two(2, 0);
    const std::optional<QDateTime> never;
    struct Case {
        const char* name;
        TvlSchedule schedule;
        TvlDay day;
        std::optional<QDateTime> last;
        QDateTime now;
        bool due;
    } cases[] = {
        {"start, never", TvlSchedule::schStart, TvlDay::Sunday, never, At(15, 10, 0), true},
        {"start, a minute ago", TvlSchedule::schStart, TvlDay::Sunday, At(15, 9, 59), At(15, 10, 0), true},
        {"none", TvlSchedule::schNone, TvlDay::Sunday, never, At(15, 10, 0), false},
        {"daily, never", TvlSchedule::schDay, TvlDay::Sunday, never, At(15, 1, 0), true},
        {"daily, since today's time", TvlSchedule::schDay, TvlDay::Sunday, At(15, 2, 30), At(15, 10, 0), false},
        {"daily, at the time itself", TvlSchedule::schDay, TvlDay::Sunday, At(15, 2, 0), At(15, 10, 0), false},
        {"daily, before today's time", TvlSchedule::schDay, TvlDay::Sunday, At(15, 1, 59), At(15, 10, 0), true},
        {"daily, before the time: yesterday's counts", TvlSchedule::schDay, TvlDay::Sunday, At(14, 3, 0),
         At(15, 1, 0), false},
        {"daily, before yesterday's time", TvlSchedule::schDay, TvlDay::Sunday, At(14, 1, 0), At(15, 1, 0), true},
        {"weekly, checked after last Sunday's time", TvlSchedule::schWeek, TvlDay::Sunday, At(13, 2, 1),
         At(15, 10, 0), false},
        {"weekly, checked before last Sunday's time", TvlSchedule::schWeek, TvlDay::Sunday, At(13, 1, 0),
         At(15, 10, 0), true},
        {"weekly on this day, before its time", TvlSchedule::schWeek, TvlDay::Tuesday, At(9, 12, 0),
         At(15, 1, 0), false},
        {"weekly on this day, after its time", TvlSchedule::schWeek, TvlDay::Tuesday, At(9, 12, 0), At(15, 2, 0),
         true},
        {"weekly on Saturday", TvlSchedule::schWeek, TvlDay::Saturday, At(12, 2, 0), At(15, 10, 0), false},
        {"a last check in the future: the clock was set back", TvlSchedule::schDay, TvlDay::Sunday,
         At(20, 2, 0), At(15, 10, 0), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckIsDue(c.schedule, two, c.day, c.last, c.now), c.due) << c.name;
}

TEST(AgentSchedule, LastScheduledMoment)
{
    EXPECT_EQ(LastScheduledMoment(TvlSchedule::schDay, QTime(2, 0), TvlDay::Sunday, At(15, 1, 0)), At(14, 2, 0));
    EXPECT_EQ(LastScheduledMoment(TvlSchedule::schWeek, QTime(23, 30), TvlDay::Sunday, At(15, 1, 0)),
              At(13, 23, 30));
    EXPECT_EQ(LastScheduledMoment(TvlSchedule::schWeek, QTime(2, 0), TvlDay::Wednesday, At(15, 1, 0)),
              At(9, 2, 0));
    EXPECT_FALSE(LastScheduledMoment(TvlSchedule::schStart, QTime(2, 0), TvlDay::Sunday, At(15, 1, 0)).isValid());
}

TEST(AgentSchedule, TimeOfDayIgnoresTheDate)
{
    EXPECT_EQ(TimeOfDayOf(0), QTime(0, 0));
    EXPECT_EQ(TimeOfDayOf(2.0 / 24), QTime(2, 0));
    EXPECT_EQ(TimeOfDayOf(39000 + 14.5 / 24), QTime(14, 30));
    EXPECT_EQ(TimeOfDayOf(1 - 1e-9), QTime(0, 0));  // rounds to the next midnight
}

TEST(AgentSchedule, RetryAfterIsCappedAtADay)
{
    const QDateTime now = At(15, 10, 0);
    const std::pair<std::int64_t, QDateTime> cases[] = {
        {0, now},
        {-30, now},
        {120, now.addSecs(120)},
        {86400, now.addDays(1)},
        {86401, now.addDays(1)},
        {INT64_MAX, now.addDays(1)},
    };
    for (const auto& [seconds, moment] : cases)
        EXPECT_EQ(RetryMoment(now, seconds), moment) << seconds;
}

}  // namespace
}  // namespace vellum::agent
