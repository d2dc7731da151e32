/*
 * Records in the settings store, under the component's engine key, the version whose installation
 * failed, how many times in a row it failed, and when it may be tried again. RememberFailedInstall
 * counts a failure and sets the retry moment; InstallRetryWait reads that moment back for one
 * version; ForgetFailedInstall clears the record. All three do nothing when UseRegistry is off.
 */
#include "engine/FailedInstall.h"

#include <algorithm>
#include <cstdlib>

#include "engine/EngineRegistry.h"
#include "engine/TtqVellum.h"
#include "platform/Settings.h"

namespace vellum {
namespace {

constexpr auto kFirstWait = std::chrono::hours(1);
constexpr auto kLongestWait = std::chrono::hours(24 * 7);

// Beside the engine's state of the component; a version is told apart by its number and date.
struct Remembered {
    std::string version;
    std::string date;
    int tries = 0;
    std::optional<Moment> retryAfter;
};

Remembered Read(const TtqVellum& component)
{
    const std::string key = EngineRegistryKeyOf(component);
    Remembered r;
    r.version = platform::ReadSetting(key, "FailedVersion");
    r.date = platform::ReadSetting(key, "FailedDate");
    // A missing or unreadable count reads as 0, meaning no failure is remembered.
    r.tries = std::atoi(platform::ReadSetting(key, "FailedTries").c_str());
    r.retryAfter = ParseMoment(platform::ReadSetting(key, "RetryInstallAfter"));
    return r;
}

void Write(const TtqVellum& component, const Remembered& r)
{
    // Zero tries and an absent moment are stored as empty values, so writing an empty record
    // clears all four.
    const std::string tries = r.tries > 0 ? std::to_string(r.tries) : std::string();
    const std::string retryAfter = r.retryAfter ? UtcText(*r.retryAfter) : std::string();
    platform::WriteSettings(EngineRegistryKeyOf(component), {{"FailedVersion", r.version},
                                                             {"FailedDate", r.date},
                                                             {"FailedTries", tries},
                                                             {"RetryInstallAfter", retryAfter}});
}

bool SameVersion(const Remembered& r, const std::string& number, const std::string& date)
{
    // A cleared record never matches, even when the number and date asked about are both empty.
    return r.tries > 0 && r.version == number && r.date == date;
}

}  // namespace

std::chrono::seconds FailedInstallWait(int failures)
{
    std::chrono::seconds wait = kFirstWait;
    // Doubles from an hour: 1 failure or fewer waits 1 h, 3 wait 4 h, 8 wait 128 h, and 9 would
    // wait 256 h, which is cut to 168 h; the loop stops at the cap, so large counts cannot
    // overflow.
    for (int i = 1; i < failures && wait < kLongestWait; ++i)
        wait *= 2;
    return std::min<std::chrono::seconds>(wait, kLongestWait);
}

void RememberFailedInstall(const TtqVellum& component, const std::string& number, const std::string& date,
                           Moment now)
{
    if (!component.UseRegistry())
        return;
    Remembered r = Read(component);
    // Another version restarts the count at 1.
    r.tries = SameVersion(r, number, date) ? r.tries + 1 : 1;
    r.version = number;
    r.date = date;
    r.retryAfter = now + FailedInstallWait(r.tries);
    Write(component, r);
}

void ForgetFailedInstall(const TtqVellum& component)
{
    if (component.UseRegistry() && Read(component).tries > 0)
        Write(component, {});
}

std::optional<Moment> InstallRetryWait(const TtqVellum& component, const std::string& number,
                                       const std::string& date, Moment now)
{
    if (!component.UseRegistry())
        return std::nullopt;
    const Remembered r = Read(component);
    // A moment that is missing, unparseable or already past lets the version be tried now.
    if (!SameVersion(r, number, date) || !r.retryAfter || *r.retryAfter <= now)
        return std::nullopt;
    return r.retryAfter;
}

}  // namespace vellum
