#include "AgentSchedule.h"

#include <algorithm>

#include "model/DayAndTime.h"

namespace vellum::agent {

std::chrono::minutes TimeOfDayOf(TDateTime checkTime)
{
    // The hour and minute the engine's own schedule compares; seconds do not count.
    const TimeOfDay time = TimeOfDayFrom(checkTime);
    return std::chrono::hours(time.hour) + std::chrono::minutes(time.minute);
}

std::optional<Moment> LastScheduledMoment(TvlSchedule schedule, std::chrono::minutes checkTime, TvlDay day,
                                          Moment now)
{
    if (schedule != TvlSchedule::schDay && schedule != TvlSchedule::schWeek)
        return std::nullopt;
    std::tm local = LocalCalendar(now);
    local.tm_hour = static_cast<int>(checkTime.count() / 60);
    local.tm_min = static_cast<int>(checkTime.count() % 60);
    local.tm_sec = 0;
    if (FromLocalCalendar(local) > now)
        --local.tm_mday;
    if (schedule == TvlSchedule::schWeek) {
        // Both count Sunday = 0 ... Saturday = 6; mktime has set tm_wday for the day before.
        const std::tm moved = LocalCalendar(FromLocalCalendar(local));
        local = moved;
        local.tm_hour = static_cast<int>(checkTime.count() / 60);
        local.tm_min = static_cast<int>(checkTime.count() % 60);
        local.tm_sec = 0;
        local.tm_mday -= (moved.tm_wday - static_cast<int>(day) + 7) % 7;
    }
    return FromLocalCalendar(local);
}

bool CheckIsDue(TvlSchedule schedule, std::chrono::minutes checkTime, TvlDay day, const std::optional<Moment>& lastCheck,
                Moment now)
{
    switch (schedule) {
    case TvlSchedule::schStart:
        return true;
    case TvlSchedule::schNone:
        return false;
    case TvlSchedule::schDay:
    case TvlSchedule::schWeek:
        break;
    }
    // A last check in the future means the clock was set back: it no longer tells anything.
    if (!lastCheck || *lastCheck > now)
        return true;
    return *lastCheck < *LastScheduledMoment(schedule, checkTime, day, now);
}

Moment RetryMoment(Moment now, std::int64_t seconds)
{
    return now + std::chrono::seconds(std::clamp<std::int64_t>(seconds, 0, kLongestRetryAfterSeconds));
}

}  // namespace vellum::agent
