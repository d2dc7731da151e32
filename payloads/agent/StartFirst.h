#pragma once
// The product starts first: what vl.exe decides from vl.inf and the remembered state alone, before
// it loads anything else, touches the network or begins its log. Standard C++ only.
#include <optional>
#include <string>

#include "AgentState.h"

namespace vellum {
class TvlClient;
}

namespace vellum::agent {

// Reads the configuration at `path` into `client`; the error text, empty when it was read whole.
std::string LoadConfiguration(const std::string& path, TvlClient& client);

// Whether any entry's check is due at `now`: its schedule calls for one and no wait a busy server
// asked for holds. An entry whose protocol is not known counts as due, so that a run reports it.
bool AnyCheckDue(const TvlClient& client, Moment now);

// Whether a replacement of the product's files was interrupted half-way (its journal lies in the
// agent's temporary folder `tempFolder`): it must be finished or undone before the product starts.
bool ReplacementInterrupted(const TvlClient& client, const std::string& tempFolder);

// Whether a journal of the updater lies in `tempFolder` that no updater is at: a replacement or
// its clean-up that was cut short, which the start-up housekeeping must see to before the product
// starts. An updater that relaunched the program after its commit holds its journal while it
// deletes what it kept: the files are new for good then, and the product may start at once.
bool ReplacementUnattended(const TvlClient& client, const std::string& tempFolder);

// Replaces this process by the product (`folder` + the file of `launch`, with its parameters). Returns
// only when it could not: the error.
std::string ExecProduct(const std::string& folder, const LaunchSettings& launch);

// The nice value for what the run does once it has started the product: the one the configuration's
// ThreadPriority gives the checks, as the engine sets it, when that is lower than `startPriority`;
// nothing when it is not (a process may lower a priority but not raise it again).
std::optional<int> BackgroundPriority(const TvlClient& client, int startPriority);

// Whether a standard stream of the process is a terminal (vl.exe typed in a shell). A program
// started with its streams elsewhere (a desktop's launcher, cron, a script) waits for the whole run
// and gets its exit status.
bool HasTerminal();

// Goes on in the background: the process forks, the caller's process ends with `status` (the
// terminal or the program that started vl.exe gets it back at once), and the rest of the run goes on
// in a new session with /dev/null as its standard streams (what it has to say goes to vl.log).
// Returns in the background process only; when the fork fails, the run goes on where it is.
void GoOnInBackground(int status);

}  // namespace vellum::agent
