#pragma once
// Starting programs and the calling thread's scheduling priority.
#include <optional>
#include <string>
#include <vector>

namespace vellum::platform {

// Starts argv[0] (a path; no search of PATH) with the arguments argv[1...] and does not wait:
// the program runs in a new session, with /dev/null as its standard input, output and error and
// no other descriptor of ours, and it is not our child (nothing to reap).
// Its priority is `priority` (a nice value) when given, as far as we may set it, else the calling
// thread's. A program asked to run at a higher priority than the calling thread's is started
// from the thread that kept the priority of the process (see SetThreadPriority), since a
// process without privileges can never raise its priority again once lowered.
// Returns false and describes the failure in `error` (when given) when it cannot be started.
bool StartDetached(const std::vector<std::string>& argv, std::string* error = nullptr,
                   std::optional<int> priority = std::nullopt);

// Starts argv[0] as StartDetached does (new session, /dev/null as its standard streams, no other
// descriptor of ours, signals at their defaults and none blocked, the same priority rules), with one
// posix_spawn and no process in between: the program runs as soon as the system has made one
// process. It is this process's child, and a thread of ours reaps it when it ends, so that no one
// waits for it. For programs of our own processes (the agent's product); code that runs inside
// another program (the engine in its host) uses StartDetached, which gives the host no child of ours
// that its own reaping might take.
bool SpawnInNewSession(const std::vector<std::string>& argv, std::string* error = nullptr,
                       std::optional<int> priority = std::nullopt);

// The path of the executable file `name` in the first folder of PATH that has one; empty when
// none has.
std::string FindProgram(const std::string& name);

// Starts the program the same way and waits until it ends. Its exit code (128 + the signal number
// when a signal ended it), or nothing when it could not be started.
std::optional<int> RunAndWait(const std::vector<std::string>& argv, std::string* error = nullptr);

// The calling thread's priority (its nice value).
int ThreadPriority();
// Sets the calling thread's priority; other threads keep theirs. Before the first change that
// lowers a priority, a launcher thread is started at the priority the calling thread had, from
// which StartDetached starts programs that are to run at that priority again.
void SetThreadPriority(int priority);

// The calling thread's priority (its nice value), lowered to the lowest and set back.
// Raising it again may need privileges; RestoreThreadPriority is then a no-op, so lower the
// priority of a thread that does nothing else (as the updater's wait does).
int LowerThreadPriority();  // returns the previous value
void RestoreThreadPriority(int previous);

}  // namespace vellum::platform
