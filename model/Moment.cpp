/*
 * Converts moments between the system clock, calendars and ISO 8601 text. Local calendars go
 * through localtime_r and mktime, following the process's time zone; UtcText uses gmtime_r, and
 * ParseMoment uses timegm whenever the text names a zone.
 */
#include "model/Moment.h"

#include <cstdio>
#include <cstdlib>

namespace vellum {

// Floors to the second, so the moment returned never lies after the clock reading.
Moment Now() { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); }

std::tm LocalCalendar(Moment when)
{
    const std::time_t t = static_cast<std::time_t>(when.time_since_epoch().count());
    std::tm local{};
    ::localtime_r(&t, &local);
    return local;
}

Moment FromLocalCalendar(std::tm local)
{
    // With -1, mktime decides whether summer time applies; a flag left from another calendar could
    // shift the result by an hour.
    local.tm_isdst = -1;
    return Moment(std::chrono::seconds(std::mktime(&local)));
}

Moment LocalMoment(int year, int month, int day, std::chrono::minutes minutes)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    // 90 minutes gives 01:30; a count past a day leaves tm_hour above 23, which mktime carries
    // into the next days.
    local.tm_hour = static_cast<int>(minutes.count() / 60);
    local.tm_min = static_cast<int>(minutes.count() % 60);
    return FromLocalCalendar(local);
}

std::string CalendarText(const std::tm& calendar, char between)
{
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d", calendar.tm_year + 1900, calendar.tm_mon + 1,
                  calendar.tm_mday, between, calendar.tm_hour, calendar.tm_min, calendar.tm_sec);
    return text;
}

std::string UtcText(Moment when)
{
    const std::time_t t = static_cast<std::time_t>(when.time_since_epoch().count());
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    return CalendarText(utc) + "Z";
}

std::string LocalText(Moment when)
{
    const std::tm local = LocalCalendar(when);
    // tm_gmtoff counts seconds east of UTC; -19800 gives -330 minutes, printed as -05:30.
    const long offset = local.tm_gmtoff / 60;
    char zone[24];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', std::labs(offset) / 60,
                  std::labs(offset) % 60);
    return CalendarText(local) + zone;
}

std::optional<Moment> ParseMoment(const std::string& text)
{
    std::tm t{};
    int used = 0;
    // %n records where scanning stopped; requiring 19 refuses, for instance, a month or day
    // written with one digit.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                    &t.tm_min, &t.tm_sec, &used) != 6 ||
        used != 19)
        return std::nullopt;
    if (t.tm_mon < 1 || t.tm_mon > 12 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 || t.tm_min > 59 ||
        t.tm_sec > 59 || t.tm_hour < 0 || t.tm_min < 0 || t.tm_sec < 0)
        return std::nullopt;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    std::size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        // A fraction of a second is dropped.
        do
            ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9');
    }
    const std::string zone = text.substr(at);
    if (zone.empty())
        return FromLocalCalendar(t);
    long offsetMinutes = 0;
    if (zone != "Z") {
        int hours = 0;
        int minutes = 0;
        int length = 0;
        // The colon form is tried first, then four bare digits; length must reach the end of the
        // text, so trailing characters are refused.
        if ((zone[0] != '+' && zone[0] != '-') ||
            (std::sscanf(zone.c_str() + 1, "%2d:%2d%n", &hours, &minutes, &length) != 2 &&
             std::sscanf(zone.c_str() + 1, "%2d%2d%n", &hours, &minutes, &length) != 2) ||
            static_cast<std::size_t>(length) + 1 != zone.size() || hours > 23 || minutes > 59 || hours < 0 ||
            minutes < 0)
            return std::nullopt;
        // The offset is subtracted from the UTC reading of the fields: 12:00:00+02:00 gives
        // 10:00:00Z.
        offsetMinutes = (zone[0] == '-' ? -1 : 1) * (hours * 60L + minutes);
    }
    return Moment(std::chrono::seconds(::timegm(&t) - offsetMinutes * 60));
}

}  // namespace vellum
