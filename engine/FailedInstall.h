#pragma once
// A handed-over installation that did not complete (a full disk, a folder that cannot be
// written, a setup program that failed) fails again the same way as a rule. The engine remembers
// the version that failed in the settings store, beside its state, and does not download it
// again before a wait that doubles with each failure of that version in a row: an hour after the
// first, at most a week. Another version, or an installation that completes, starts afresh.
#include <chrono>
#include <optional>
#include <string>

#include "model/Moment.h"

namespace vellum {

class TtqVellum;

// The wait after `failures` failures of one version in a row (1 or more).
std::chrono::seconds FailedInstallWait(int failures);

void RememberFailedInstall(const TtqVellum& component, const std::string& number, const std::string& date,
                           Moment now);
void ForgetFailedInstall(const TtqVellum& component);

// The moment before which the version `number`/`date` is not tried again; nullopt when it may be
// tried now.
std::optional<Moment> InstallRetryWait(const TtqVellum& component, const std::string& number,
                                       const std::string& date, Moment now);

}  // namespace vellum
