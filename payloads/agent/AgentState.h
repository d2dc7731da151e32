#pragma once
// What the agent remembers between runs, in the settings store. Per product and entry (under the
// engine's key of the product title and the entry's file, beside the engine's installed version):
// the moment of the last check and the moment a busy server may be asked again. Per agent folder:
// how the product is started, so that it still starts when vl.inf cannot be read.
#include <QDateTime>

#include <optional>
#include <string>

namespace vellum::agent {

struct EntryState {
    std::optional<QDateTime> lastCheck;
    std::optional<QDateTime> retryAfter;
};

// The key of an entry's state: the engine's key of the product title (taken whole) and the entry's
// file name, as the component the agent configures uses it (its RegistryName is the title).
std::string EntryStateKey(const std::string& productTitle, const std::string& entryFile);

// Moments are kept in UTC as ISO 8601 text; one that cannot be read is not there.
EntryState ReadEntryState(const std::string& key);
void RememberLastCheck(const std::string& key, const QDateTime& when);
// An invalid moment forgets the wait.
void RememberRetryAfter(const std::string& key, const QDateTime& until);

// Whether a remembered wait still holds at `now`. A wait longer than a day from now was written
// by a clock that has since been set back, and no longer holds.
bool RetryWaitHolds(const EntryState& state, const QDateTime& now);

struct LaunchSettings {
    std::string appFile;
    std::string launchParams;
    bool launchApp = true;
};

// The key of an agent folder's launch settings: a digest of the folder's path, so that any path
// makes one key.
std::string FolderKey(const std::string& folder);
void RememberLaunch(const std::string& folder, const LaunchSettings& settings);
std::optional<LaunchSettings> RecallLaunch(const std::string& folder);

}  // namespace vellum::agent
