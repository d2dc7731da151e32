#pragma once
// When a scheduled check is due. Ticks come once a minute; a daily check runs on the tick that
// falls into the minute of the check time, a weekly one only on the check day as well.
#include <ctime>
#include <optional>
#include <string>

#include "model/DayAndTime.h"

namespace vellum {

// The hour and minute of the local calendar `now` are those of `checkTime`.
bool IsCheckMinute(const TimeOfDay& checkTime, const std::tm& now);

// `dayOrdinal` is the check day counted from Sunday = 0 to Saturday = 6.
bool IsCheckDay(int dayOrdinal, const std::tm& now);

// Parses a time of day as the check time is entered: the locale's time format, the common fixed
// forms ("2:00:00 AM", "2:30 PM"), the locale's long format with its zone (as CheckTime stores
// it), then "14:05:09" and "14:05". Nothing when none fits.
std::optional<TimeOfDay> ParseTimeOfDay(const std::string& text);

}  // namespace vellum
