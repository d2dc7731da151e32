#pragma once
// Starting programs and the calling thread's scheduling priority.
#include <optional>
#include <string>
#include <vector>

namespace vellum::platform {

// Starts argv[0] (a path; no search of PATH) with the arguments argv[1...] and does not wait:
// the program runs in a new session at normal priority, with /dev/null as its standard input,
// output and error and no other descriptor of ours, and it is not our child (nothing to reap).
// Returns false and describes the failure in `error` (when given) when it cannot be started.
bool StartDetached(const std::vector<std::string>& argv, std::string* error = nullptr);

// Starts the program the same way and waits until it ends. Its exit code (128 + the signal number
// when a signal ended it), or nothing when it could not be started.
std::optional<int> RunAndWait(const std::vector<std::string>& argv, std::string* error = nullptr);

// The calling thread's priority (its nice value), lowered to the lowest and set back.
// Raising it again may need privileges; RestoreThreadPriority is then a no-op, so lower the
// priority of a thread that does nothing else (as the updater's wait does).
int LowerThreadPriority();  // returns the previous value
void RestoreThreadPriority(int previous);

}  // namespace vellum::platform
