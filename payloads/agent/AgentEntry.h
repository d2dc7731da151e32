#pragma once
// The seam between vl.exe and the rest of the agent. vl.exe itself is small (standard C++, no Qt,
// no libcurl): it reads vl.inf, decides whether the run ends with the product's start, and starts
// it. A run that goes on (a check, --status, --updated, ...) loads the agent's library, which vl.exe
// carries inside itself (the engine with Qt Core, libcurl and OpenSSL), and calls its one entry
// point with what vl.exe has done so far. Plain data only: the two are linked apart.
#include <cstddef>

extern "C" {

struct VellumAgentRun {
    int command;           // the agent::Command of the command line
    int startPriority;     // the nice value vl.exe was started with
    int productStarted;    // the product was started (or its start failed: launchError)
    const char* launchError;  // why it could not be started; empty when it was
    int lockFd;            // the agent's lock, handed over (-1 when none is held)
    const char* lockPath;  // the path of the lock's file
    // The payloads vl.exe carries for the library: the updater and the windows.
    const unsigned char* updater;
    std::size_t updaterSize;
    const unsigned char* windows;
    std::size_t windowsSize;
};

// The run from here on; its exit status.
typedef int VellumAgentRunFunction(int argc, char** argv, const VellumAgentRun* run);
}

namespace vellum::agent {
inline constexpr const char* kRunAgentSymbol = "vellum_agent_run";
}  // namespace vellum::agent
