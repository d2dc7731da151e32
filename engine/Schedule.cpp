/*
 * Decides whether a minute tick falls on the check time (and, for weekly checks, the check day)
 * from a local calendar, and reads a typed check time by trying locale-dependent and fixed formats
 * in a fixed order.
 */
#include "engine/Schedule.h"

#include "engine/LocaleText.h"
#include "model/Text.h"

namespace vellum {

bool IsCheckMinute(const TimeOfDay& checkTime, const std::tm& now)
{
    // Seconds are not compared, so any tick inside the check minute matches, e.g. 02:00:41 for a
    // 2:00:00 check time.
    return now.tm_hour == checkTime.hour && now.tm_min == checkTime.minute;
}

bool IsCheckDay(int dayOrdinal, const std::tm& now)
{
    // Both count from Sunday = 0.
    return static_cast<TvlDay>(now.tm_wday) == static_cast<TvlDay>(dayOrdinal);
}

std::optional<TimeOfDay> ParseTimeOfDay(const std::string& text)
{
    const std::string trimmed = TrimText(text);
    if (trimmed.empty())
        return std::nullopt;
    if (auto time = ParseLocaleTime(trimmed, false))
        return time;
    // The twelve-hour forms before the zone: "3:30:00 PM" is no time "03:30:00" in a zone "PM".
    for (const char* form : {"%I:%M:%S %p", "%I:%M %p"}) {
        if (auto time = ParseTimeIn(trimmed, form))
            return time;
    }
    if (auto time = ParseLocaleTime(trimmed, true))
        return time;
    // The 24-hour forms come last, so any earlier form that reads the text decides its value.
    for (const char* form : {"%H:%M:%S", "%H:%M"}) {
        if (auto time = ParseTimeIn(trimmed, form))
            return time;
    }
    return std::nullopt;
}

}  // namespace vellum
