#pragma once
// When the agent checks: the schedule of its configuration against the last check it remembers,
// and the wait a busy server asked for.
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <optional>

#include "model/Enums.h"
#include "model/Properties.h"

namespace vellum::agent {

// The hour and minute of a configuration's CheckTime (the date part means nothing).
QTime TimeOfDayOf(TDateTime checkTime);

// The latest scheduled moment at or before `now`: today's (or yesterday's) `checkTime` for a
// daily schedule, the latest `day` at `checkTime` for a weekly one; invalid for schStart.
QDateTime LastScheduledMoment(TvlSchedule schedule, const QTime& checkTime, TvlDay day, const QDateTime& now);

// schStart: always. schDay and schWeek: when no check has run since the last scheduled moment
// (never having checked, or a last check later than `now`, counts as not since). schNone: never.
bool CheckIsDue(TvlSchedule schedule, const QTime& checkTime, TvlDay day, const std::optional<QDateTime>& lastCheck,
                const QDateTime& now);

// The longest wait a server may ask for: a day.
inline constexpr std::int64_t kLongestRetryAfterSeconds = 24 * 60 * 60;

// The moment a server that asked to wait `seconds` may be asked again, `seconds` capped at a day.
QDateTime RetryMoment(const QDateTime& now, std::int64_t seconds);

}  // namespace vellum::agent
