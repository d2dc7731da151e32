#include "model/VersionDate.h"

#include <cstdio>

namespace vellum {

// The date stamp uses the plain forms of the C locale whatever the user's locale is: its short
// date "MM/DD/YY" (%x) and its long time "HH:MM:SS" (%X), formatted here by hand because the
// program's locale may have been switched to the user's. Stamps are compared by other programs,
// so they must not change with the user's settings.
std::string VersionDateFromLocalTime(const std::tm& moment)
{
    char buffer[64];
    const int year = ((moment.tm_year + 1900) % 100 + 100) % 100;
    int n = std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d", moment.tm_mon + 1,
                          moment.tm_mday, year);
    const bool midnight = moment.tm_hour == 0 && moment.tm_min == 0 && moment.tm_sec == 0;
    if (!midnight)
        n += std::snprintf(buffer + n, sizeof buffer - static_cast<std::size_t>(n),
                           " %02d:%02d:%02d", moment.tm_hour, moment.tm_min, moment.tm_sec);
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string CurrentVersionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return VersionDateFromLocalTime(local);
}

}  // namespace vellum
