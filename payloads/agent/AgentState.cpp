#include "AgentState.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Sha256.h"
#include "platform/Settings.h"

namespace vellum::agent {
namespace {

std::optional<Moment> ReadMoment(const std::string& key, const char* name)
{
    return ParseMoment(platform::ReadSetting(key, name));
}

std::string CalendarText(const std::tm& t)
{
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

}  // namespace

std::string EntryStateKey(const std::string& productTitle, const std::string& entryFile)
{
    using platform::SettingsKeyPart;
    return "HKEY_LOCAL_MACHINE\\SOFTWARE\\" + SettingsKeyPart(productTitle) + "\\Vellum\\" + SettingsKeyPart(entryFile);
}

EntryState ReadEntryState(const std::string& key)
{
    return {ReadMoment(key, "LastCheck"), ReadMoment(key, "RetryAfter")};
}

void RememberLastCheck(const std::string& key, Moment when) { platform::WriteSetting(key, "LastCheck", UtcText(when)); }

void RememberRetryAfter(const std::string& key, const std::optional<Moment>& until)
{
    platform::WriteSetting(key, "RetryAfter", until ? UtcText(*until) : std::string());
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
    const std::time_t t = static_cast<std::time_t>(when.time_since_epoch().count());
    std::tm local{};
    ::localtime_r(&t, &local);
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
    if (zone.empty()) {
        t.tm_isdst = -1;
        return Moment(std::chrono::seconds(std::mktime(&t)));
    }
    long offsetMinutes = 0;
    if (zone != "Z") {
        int hours = 0;
        int minutes = 0;
        int length = 0;
        if ((zone[0] != '+' && zone[0] != '-') ||
            (std::sscanf(zone.c_str() + 1, "%2d:%2d%n", &hours, &minutes, &length) != 2 &&
             std::sscanf(zone.c_str() + 1, "%2d%2d%n", &hours, &minutes, &length) != 2) ||
            static_cast<std::size_t>(length) + 1 != zone.size() || hours > 23 || minutes > 59 || hours < 0 ||
            minutes < 0)
            return std::nullopt;
        offsetMinutes = (zone[0] == '-' ? -1 : 1) * (hours * 60L + minutes);
    }
    return Moment(std::chrono::seconds(::timegm(&t) - offsetMinutes * 60));
}

bool RetryWaitHolds(const EntryState& state, Moment now)
{
    return state.retryAfter && *state.retryAfter > now &&
           *state.retryAfter <= now + std::chrono::seconds(kLongestRetryAfterSeconds);
}

std::string FolderKey(const std::string& folder)
{
    return "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vellum\\Agents\\" + Sha256Hex(folder);
}

void RememberLaunch(const std::string& folder, const LaunchSettings& settings)
{
    const std::string key = FolderKey(folder);
    if (platform::ReadSetting(key, "AppFile") == settings.appFile &&
        platform::ReadSetting(key, "LaunchParams") == settings.launchParams &&
        platform::ReadSetting(key, "LaunchApp") == (settings.launchApp ? "1" : "0"))
        return;  // the store is rewritten only when something changed
    platform::WriteSetting(key, "AppFile", settings.appFile);
    platform::WriteSetting(key, "LaunchParams", settings.launchParams);
    platform::WriteSetting(key, "LaunchApp", settings.launchApp ? "1" : "0");
}

std::optional<LaunchSettings> RecallLaunch(const std::string& folder)
{
    const std::string key = FolderKey(folder);
    LaunchSettings settings;
    settings.appFile = platform::ReadSetting(key, "AppFile");
    if (settings.appFile.empty())
        return std::nullopt;
    settings.launchParams = platform::ReadSetting(key, "LaunchParams");
    settings.launchApp = platform::ReadSetting(key, "LaunchApp") != "0";
    return settings;
}

}  // namespace vellum::agent
