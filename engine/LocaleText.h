#pragma once
// Dates, times and numbers as the user's locale writes them, from the C library's locale data
// named by the environment (LC_ALL, then LC_TIME or LC_NUMERIC, then LANG), read at each call: the
// engine never changes the program's own locale. The C and POSIX locales are meant for programs
// rather than people; in them these texts keep the plain forms they have always had:
// "6 Dec 2026", "14:05:09 UTC" and "1,234,567.13". A locale the system does not have counts as C.
#include <ctime>
#include <optional>
#include <string>

#include "model/DayAndTime.h"

namespace vellum {

// The time of day of `local` in the locale's long time format, with its time zone.
std::string LongTimeText(const std::tm& local);

// The date of `local` in the locale's short date format.
std::string ShortDateText(const std::tm& local);

// `value` with `decimals` decimals (a half rounded away from zero), the locale's decimal point
// and its thousands separator between the groups of digits.
std::string GroupedNumberText(double value, int decimals);

// A time of day written in the locale's time format, followed by a time zone when `withZone`
// (which takes any word: "3:30:00 PM" is 03:30 in "HH:MM:SS <zone>"); nothing when it does not fit.
std::optional<TimeOfDay> ParseLocaleTime(const std::string& text, bool withZone);

// A time of day written in `format` (a strptime format, read as in the C locale) and nothing
// after it; nothing when it does not fit.
std::optional<TimeOfDay> ParseTimeIn(const std::string& text, const char* format);

}  // namespace vellum
