#include "AgentState.h"

#include <QCryptographicHash>

#include "AgentSchedule.h"
#include "engine/EngineRegistry.h"
#include "platform/Settings.h"

namespace vellum::agent {
namespace {

std::optional<QDateTime> ReadMoment(const std::string& key, const char* name)
{
    const std::string text = platform::ReadSetting(key, name);
    if (text.empty())
        return std::nullopt;
    QDateTime when = QDateTime::fromString(QString::fromStdString(text), Qt::ISODate);
    if (!when.isValid())
        return std::nullopt;
    return when;
}

std::string MomentText(const QDateTime& when)
{
    return when.isValid() ? when.toUTC().toString(Qt::ISODate).toStdString() : std::string();
}

}  // namespace

std::string EntryStateKey(const std::string& productTitle, const std::string& entryFile)
{
    return EngineRegistryKeyOfName(productTitle, entryFile);
}

EntryState ReadEntryState(const std::string& key)
{
    return {ReadMoment(key, "LastCheck"), ReadMoment(key, "RetryAfter")};
}

void RememberLastCheck(const std::string& key, const QDateTime& when)
{
    platform::WriteSetting(key, "LastCheck", MomentText(when));
}

void RememberRetryAfter(const std::string& key, const QDateTime& until)
{
    platform::WriteSetting(key, "RetryAfter", MomentText(until));
}

bool RetryWaitHolds(const EntryState& state, const QDateTime& now)
{
    return state.retryAfter && *state.retryAfter > now && *state.retryAfter <= now.addSecs(kLongestRetryAfterSeconds);
}

std::string FolderKey(const std::string& folder)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(folder), QCryptographicHash::Sha256);
    return "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vellum\\Agents\\" + digest.toHex().toStdString();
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
