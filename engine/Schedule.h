#pragma once
// When a scheduled check is due. Ticks come once a minute; a daily check runs on the tick that
// falls into the minute of the check time, a weekly one only on the check day as well.
#include <QDateTime>
#include <QTime>

namespace vellum {

// The hour and minute of `now` are those of `checkTime`.
bool IsCheckMinute(const QTime& checkTime, const QDateTime& now);

// `dayOrdinal` is the check day counted from Sunday = 0 to Saturday = 6.
bool IsCheckDay(int dayOrdinal, const QDateTime& now);

// Parses a time of day as the check time is entered: the locale's time formats first, then the
// common fixed forms ("2:00:00 AM", "14:05", "14:05:09"). Invalid when none fits.
QTime ParseTimeOfDay(const QString& text);

}  // namespace vellum
