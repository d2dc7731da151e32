#pragma once
// The date stamp a new update-information entry starts with.
#include <ctime>
#include <string>

namespace vellum {

// "MM/DD/YY HH:MM:SS" for `moment` (local broken-down time); at exactly midnight only the date.
std::string VersionDateFromLocalTime(const std::tm& moment);
// The current local date and time, formatted as above.
std::string CurrentVersionDate();

}  // namespace vellum
