#pragma once
// Copies of the product that are running: processes of this user whose executable is the
// product's file, and asking them to close.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vellum::agent {

// The processes of the calling user that run `executable` (an absolute path): as their program,
// or, when it is a script, through the interpreter its "#!" line names. Read from /proc. This
// process is never one of them.
std::vector<pid_t> RunningCopies(const std::string& executable);

// Sends SIGTERM to each of `pids` that still runs `executable`, then waits up to `wait` for all of
// them to end. True when none is left. Never sends any other signal.
bool AskToClose(const std::vector<pid_t>& pids, const std::string& executable, std::chrono::milliseconds wait);

}  // namespace vellum::agent
