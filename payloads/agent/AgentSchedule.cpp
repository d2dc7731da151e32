#include "AgentSchedule.h"

#include <algorithm>
#include <cmath>

namespace vellum::agent {

QTime TimeOfDayOf(TDateTime checkTime)
{
    const double fraction = checkTime - std::floor(checkTime);
    const int minutes = static_cast<int>(std::lround(fraction * 24 * 60)) % (24 * 60);
    return QTime(minutes / 60, minutes % 60);
}

QDateTime LastScheduledMoment(TvlSchedule schedule, const QTime& checkTime, TvlDay day, const QDateTime& now)
{
    if (schedule != TvlSchedule::schDay && schedule != TvlSchedule::schWeek)
        return {};
    QDateTime moment = now;
    moment.setTime(checkTime);
    if (moment > now)
        moment = moment.addDays(-1);
    if (schedule == TvlSchedule::schWeek) {
        // Qt counts Monday = 1 ... Sunday = 7; the configuration Sunday = 0 ... Saturday = 6.
        const int wanted = static_cast<int>(day) == 0 ? 7 : static_cast<int>(day);
        const int back = (moment.date().dayOfWeek() - wanted + 7) % 7;
        moment = moment.addDays(-back);
    }
    return moment;
}

bool CheckIsDue(TvlSchedule schedule, const QTime& checkTime, TvlDay day, const std::optional<QDateTime>& lastCheck,
                const QDateTime& now)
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
    if (!lastCheck || !lastCheck->isValid() || *lastCheck > now)
        return true;
    return *lastCheck < LastScheduledMoment(schedule, checkTime, day, now);
}

QDateTime RetryMoment(const QDateTime& now, std::int64_t seconds)
{
    return now.addSecs(std::clamp<std::int64_t>(seconds, 0, kLongestRetryAfterSeconds));
}

}  // namespace vellum::agent
