#pragma once
// Waiting for the program being updated to let go of its executable.
#include <chrono>
#include <string>

namespace vellum::updater {

struct WaitLimits {
    // While the file is busy (the program still runs from it): how long to keep polling.
    std::chrono::milliseconds busy = std::chrono::hours(1);
    // Any other failure (missing file, no right to write) that does not go away.
    std::chrono::milliseconds other = std::chrono::seconds(2);
};

// Polls every millisecond, from a helper thread at the lowest priority, until `path` can be
// opened for writing as an existing file (a running executable refuses that with ETXTBSY).
// False, with the reason in `error`, when a limit runs out first.
bool WaitUntilWritable(const std::string& path, const WaitLimits& limits, std::string& error);

}  // namespace vellum::updater
