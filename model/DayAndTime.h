#pragma once
// The check day and check time of a schedule in the forms the layers count them: weekdays by ISO
// number or by position in a list that starts on Monday, times of day from date-time values.
#include "model/Enums.h"
#include "model/Properties.h"

namespace vellum {

// A time of day to the second.
struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// The time of day of a date-time value (days since 1899-12-30, the fraction the time of day; a
// value before that day counts its fraction the same way: -1.25 is 06:00), to the nearest second.
TimeOfDay TimeOfDayFrom(TDateTime value);

// `time` as a date-time value on day 0.
TDateTime DateTimeOf(const TimeOfDay& time);

// The day with the ISO number `isoWeekday` (1 = Monday ... 7 = Sunday).
constexpr TvlDay DayOfIsoWeekday(int isoWeekday) { return static_cast<TvlDay>(isoWeekday % 7); }
constexpr int IsoWeekdayOf(TvlDay day) { return day == TvlDay::Sunday ? 7 : static_cast<int>(day); }

// In a list that starts on Monday: position 0 = Monday ... 6 = Sunday.
constexpr TvlDay DayAtMondayFirstPosition(int position) { return static_cast<TvlDay>((position + 1) % 7); }
constexpr int MondayFirstPositionOf(TvlDay day) { return (static_cast<int>(day) + 6) % 7; }

}  // namespace vellum
