#pragma once
// What the agent remembers between runs, in the settings store. Per product and entry (under the
// engine's key of the product title and the entry's file, beside the engine's installed version):
// the moment of the last check and the moment a busy server may be asked again. Per agent folder:
// how the product is started, so that it still starts when vl.inf cannot be read. Standard C++
// only: vl.exe reads this before it loads anything else.
#include <optional>
#include <string>

#include "AgentSchedule.h"

namespace vellum::agent {

struct EntryState {
    std::optional<Moment> lastCheck;
    std::optional<Moment> retryAfter;
};

// The key of an entry's state: the engine's key of the product title (taken whole) and the entry's
// file name, as the component the agent configures uses it (its RegistryName is the title).
std::string EntryStateKey(const std::string& productTitle, const std::string& entryFile);

// Moments are kept in UTC as ISO 8601 text ("2026-12-15T10:00:00Z", model/Moment.h); one that
// cannot be read is not there.
EntryState ReadEntryState(const std::string& key);
void RememberLastCheck(const std::string& key, Moment when);
// Nothing forgets the wait.
void RememberRetryAfter(const std::string& key, const std::optional<Moment>& until);

// Whether a remembered wait still holds at `now`. A wait longer than a day from now was written
// by a clock that has since been set back, and no longer holds.
bool RetryWaitHolds(const EntryState& state, Moment now);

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
