/*
 * Converts between date-time values and times of day by scaling the value's fraction to whole
 * seconds, and back by dividing a time's seconds by a day.
 */
#include "model/DayAndTime.h"

#include <cmath>

namespace vellum {
namespace {

constexpr int kSecondsPerDay = 24 * 60 * 60;

}  // namespace

TimeOfDay TimeOfDayFrom(TDateTime value)
{
    const double fraction = std::abs(value - std::trunc(value));
    // Rounding can reach 86400 for a fraction just below one; the modulo makes it 0, so 23:59:59.6
    // becomes 00:00:00.
    const int seconds = static_cast<int>(std::lround(fraction * kSecondsPerDay)) % kSecondsPerDay;
    return {seconds / 3600, seconds / 60 % 60, seconds % 60};
}

TDateTime DateTimeOf(const TimeOfDay& time)
{
    return (time.hour * 3600 + time.minute * 60 + time.second) / static_cast<double>(kSecondsPerDay);
}

}  // namespace vellum
