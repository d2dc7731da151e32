/*
 * Keeps the agent's remembered state in the platform settings store under registry-style keys.
 * There are two sets of keys: per entry (product title and entry file), the last check and a
 * server's retry wait; per folder, how the product is launched. Moments are written as UtcText and
 * read back through ParseMoment.
 */
#include "AgentState.h"

#include "Sha256.h"
#include "platform/Settings.h"

namespace vellum::agent {
namespace {

std::optional<Moment> ReadMoment(const std::string& key, const char* name)
{
    return ParseMoment(platform::ReadSetting(key, name));
}

}  // namespace

std::string EntryStateKey(const std::string& productTitle, const std::string& entryFile)
{
    using platform::SettingsKeyPart;
    // Each part goes through SettingsKeyPart, so a title or file name is not used in the key as it
    // stands.
    return "HKEY_LOCAL_MACHINE\\SOFTWARE\\" + SettingsKeyPart(productTitle) + "\\Vellum\\" + SettingsKeyPart(entryFile);
}

EntryState ReadEntryState(const std::string& key)
{
    return {ReadMoment(key, "LastCheck"), ReadMoment(key, "RetryAfter")};
}

void RememberLastCheck(const std::string& key, Moment when) { platform::WriteSetting(key, "LastCheck", UtcText(when)); }

void RememberRetryAfter(const std::string& key, const std::optional<Moment>& until)
{
    // No moment writes an empty value, which clears a previous wait.
    platform::WriteSetting(key, "RetryAfter", until ? UtcText(*until) : std::string());
}

bool RetryWaitHolds(const EntryState& state, Moment now)
{
    // A wait holds only while it is in the future and at most a day ahead. With now 10:00, a wait
    // until 09:00 tomorrow holds, but one two days ahead (say after the clock was set back) is
    // ignored.
    return state.retryAfter && *state.retryAfter > now &&
           *state.retryAfter <= now + std::chrono::seconds(kLongestRetryAfterSeconds);
}

std::string FolderKey(const std::string& folder)
{
    // The folder is hashed, so any path gives a key part of fixed form.
    return "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vellum\\Agents\\" + Sha256Hex(folder);
}

void RememberLaunch(const std::string& folder, const LaunchSettings& settings)
{
    const std::string key = FolderKey(folder);
    // One replacement of the store for the three, and none when they are stored already.
    platform::WriteSettings(key, {{"AppFile", settings.appFile},
                                  {"LaunchParams", settings.launchParams},
                                  {"LaunchApp", settings.launchApp ? "1" : "0"}});
}

std::optional<LaunchSettings> RecallLaunch(const std::string& folder)
{
    const std::string key = FolderKey(folder);
    LaunchSettings settings;
    settings.appFile = platform::ReadSetting(key, "AppFile");
    // An empty AppFile means nothing was remembered for this folder.
    if (settings.appFile.empty())
        return std::nullopt;
    settings.launchParams = platform::ReadSetting(key, "LaunchParams");
    // Any value but "0", an empty one included, reads as launching the app.
    settings.launchApp = platform::ReadSetting(key, "LaunchApp") != "0";
    return settings;
}

}  // namespace vellum::agent
