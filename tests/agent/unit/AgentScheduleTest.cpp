// When the agent checks: the schedule against the last check, and the wait a busy server asked for.
#include <gtest/gtest.h>

#include <ctime>

#include "AgentSchedule.h"
#include "support/ScopedEnv.h"

namespace vellum::agent {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// December 2026, local time; the 15th is a Tuesday.
Moment At(int day, int hour, int minute) { return LocalMoment(2026, 12, day, hours(hour) + minutes(minute)); }

// The scheduled time is fixed at 02:00. A daily check is due only when the last one lies before
// the latest scheduled moment, so a check at exactly 02:00 still covers the day, while 01:59 does
// not; before 02:00 the moment that counts is the previous day's. A weekly Tuesday at 01:00 on a
// Tuesday still looks back a week, and becomes due at 02:00. An empty last check makes schStart
// and schDay due and schNone never; a last check later than now is treated as due.
TEST(AgentSchedule, CheckIsDue)
{
    // The hours convert implicitly to minutes, the unit CheckIsDue and LastScheduledMoment take
    // for the time of day.
    const minutes two = hours(2);
    const std::optional<Moment> never;
    struct Case {
        const char* name;
        TvlSchedule schedule;
        TvlDay day;
        std::optional<Moment> last;
        Moment now;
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
        {"daily, across the month's first day", TvlSchedule::schDay, TvlDay::Sunday, At(0, 3, 0), At(1, 1, 0),
         false},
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

// The result is the latest scheduled moment at or before now. A daily 02:00 seen at 01:00 gives
// the previous day's 02:00, seen at 02:00 today's. A weekly Sunday 23:30 from Tuesday 01:00 gives
// the Sunday two days back, a Wednesday gives the Wednesday six days back, and a Tuesday seen at
// 01:00 on the month's first day reaches into the month before. schStart and schNone have no
// moment.
TEST(AgentSchedule, LastScheduledMoment)
{
    struct Case {
        TvlSchedule schedule;
        minutes time;
        TvlDay day;
        Moment now;
        std::optional<Moment> moment;
    } cases[] = {
        {TvlSchedule::schDay, hours(2), TvlDay::Sunday, At(15, 1, 0), At(14, 2, 0)},
        {TvlSchedule::schDay, hours(2), TvlDay::Sunday, At(15, 2, 0), At(15, 2, 0)},
        {TvlSchedule::schWeek, hours(23) + minutes(30), TvlDay::Sunday, At(15, 1, 0), At(13, 23, 30)},
        {TvlSchedule::schWeek, hours(2), TvlDay::Wednesday, At(15, 1, 0), At(9, 2, 0)},
        {TvlSchedule::schWeek, hours(2), TvlDay::Tuesday, At(1, 1, 0), LocalMoment(2026, 11, 24, hours(2))},
        {TvlSchedule::schStart, hours(2), TvlDay::Sunday, At(15, 1, 0), std::nullopt},
        {TvlSchedule::schNone, hours(2), TvlDay::Sunday, At(15, 1, 0), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastScheduledMoment(c.schedule, c.time, c.day, c.now), c.moment)
            << ToIdent(c.schedule) << " " << c.time.count();
}

// The time zone of the process for the life of the object.
class ScopedZone {
public:
    // TZ is set before tzset so that the C library rereads the zone from the new value.
    explicit ScopedZone(const char* zone) : env_("TZ", zone) { ::tzset(); }

private:
    // Members are destroyed in reverse order of declaration, so env_ puts TZ back first and Reset
    // then calls tzset on the restored value; declared the other way round, the process would stay
    // on the test zone.
    struct Reset {
        ~Reset() { ::tzset(); }
    } reset_;  // after env_ has put TZ back
    test::ScopedEnv env_;
};

// The scheduled time is a time of the local clock, also when yesterday was a day of 23 or 25 hours.
TEST(AgentSchedule, YesterdayIsADayOfTheLocalClock)
{
    using namespace std::chrono;
    // Both nows are 00:30, before the 01:00 time, so each answer is the previous day's 01:00 in
    // local time, given in UTC: counting back 24 hours instead of one local day would miss by the
    // hour that day lost or gained.
    const ScopedZone zone("Europe/Berlin");
    // Summer time began on 29 March 2026 (02:00 became 03:00) and ended on 25 October (03:00
    // became 02:00). 01:00 was an hour before UTC on 29 March and two on 25 October.
    EXPECT_EQ(LastScheduledMoment(TvlSchedule::schDay, hours(1), TvlDay::Sunday, LocalMoment(2026, 3, 30, minutes(30))),
              sys_days(year(2026) / 3 / 29) + hours(0));
    EXPECT_EQ(LastScheduledMoment(TvlSchedule::schDay, hours(1), TvlDay::Sunday, LocalMoment(2026, 10, 26, minutes(30))),
              sys_days(year(2026) / 10 / 24) + hours(23));
}

// TDateTime counts days with the time of day as the fraction: the whole part 39000 is dropped,
// 2/24 is 02:00 and 14.5/24 is 14:30. A value a hair under 1 rounds up to a whole day, which is
// expected to come back as 0 minutes.
TEST(AgentSchedule, TimeOfDayIgnoresTheDate)
{
    const std::pair<TDateTime, minutes> cases[] = {
        {0, minutes(0)},
        {2.0 / 24, hours(2)},
        {39000 + 14.5 / 24, hours(14) + minutes(30)},
        {1 - 1e-9, minutes(0)},  // rounds to the next midnight
    };
    for (const auto& [time, minutesPast] : cases)
        EXPECT_EQ(TimeOfDayOf(time), minutesPast) << time;
}

// Zero and negative waits give now itself, and anything beyond 86400 seconds is held to a day, up
// to the largest int64.
TEST(AgentSchedule, RetryAfterIsCappedAtADay)
{
    const Moment now = At(15, 10, 0);
    const std::pair<std::int64_t, Moment> cases[] = {
        {0, now},
        {-30, now},
        {120, now + seconds(120)},
        {86400, now + hours(24)},
        {86401, now + hours(24)},
        {INT64_MAX, now + hours(24)},
    };
    for (const auto& [wait, moment] : cases)
        EXPECT_EQ(RetryMoment(now, wait), moment) << wait;
}

}  // namespace
}  // namespace vellum::agent
