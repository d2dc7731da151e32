// vl.exe: the client agent. Reads the vl.inf beside its own executable, starts the product in its
// folder and keeps it up to date with the update engine (see README.md). This part is the door
// the product's user goes through at every start: standard C++ only, so that the product starts
// at once. A run that goes on loads the rest of the agent (AgentEntry.h).
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "AgentChannel.h"
#include "AgentEntry.h"
#include "AgentLock.h"
#include "AgentState.h"
#include "platform/CarriedLibrary.h"
#include "AgentCommandLine.h"
#include "ProductLaunch.h"
#include "StartFirst.h"
#include "TemporaryFolder.h"
#include "model/Channel.h"
#include "model/TvlClient.h"
#include "platform/Folders.h"
#include "platform/Payloads.h"
#include "platform/Process.h"

#ifndef VELLUM_AGENT_VERSION
#define VELLUM_AGENT_VERSION "0"
#endif

namespace {

using namespace vellum;
using namespace vellum::agent;

// What the run has done before the agent's library takes it over.
struct Start {
    std::string folder;
    int startPriority = 0;
    bool productStarted = false;
    std::string launchError;
    // The priority to load the engine at when it is lower than the start's (the product has just
    // been started and the run goes on in the background).
    std::optional<int> loadPriority;
};

// TMPDIR as vl.exe was given it: the product gets the caller's environment, not the agent's own
// temporary folder.
class CallerTemporaryFolder {
public:
    CallerTemporaryFolder()
    {
        if (const char* value = std::getenv("TMPDIR"))
            value_ = value;
    }
    void Restore() const
    {
        if (value_)
            ::setenv("TMPDIR", value_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> value_;
};

// The start of a plain run: one agent per folder checks (`lock`), and the product is started
// before anything else is done. Where nothing else remains to do (no check due, or another agent
// at work), vl.exe becomes the product. The exit status when the run ends here.
std::optional<int> StartFirst(const TvlClient& client, Start& start, AgentLock& lock,
                              const CallerTemporaryFolder& caller)
{
    const std::string work = platform::GetTempDir();
    const bool alone = lock.TryAcquire(work);
    if (!client.LaunchApp)
        return alone ? std::nullopt : std::optional<int>(0);
    // A replacement that was interrupted is finished or undone by the start-up housekeeping before
    // the product may start; when another agent holds the lock, it is at it.
    if (ReplacementInterrupted(client, work)) {
        if (!alone)
            lock.Acquire(work);
        return std::nullopt;
    }
    const LaunchSettings launch{client.AppFile, client.LaunchParams, client.LaunchApp};
    const auto remembered = RecallLaunch(start.folder);
    const bool known = remembered && remembered->appFile == launch.appFile &&
                       remembered->launchParams == launch.launchParams && remembered->launchApp == launch.launchApp;
    caller.Restore();
    if (!alone || (known && !AnyCheckDue(client, Now()))) {
        lock.Release();  // nothing is left to guard, and exec would keep the file
        start.launchError = ExecProduct(start.folder, launch);
        std::cerr << "vl: the product could not be started: " << start.launchError << "\n";
        if (!alone)
            return 1;
    } else if (!LaunchProduct(start.folder, launch.appFile, launch.launchParams, start.startPriority,
                              &start.launchError)) {
        std::cerr << "vl: the product could not be started: " << start.launchError << "\n";
    }
    start.productStarted = true;
    start.loadPriority = BackgroundPriority(client, start.startPriority);
    UseOwnTemporaryFolder(start.folder);
    // The rest of the run holds no terminal: the shell it was typed in gets it back.
    if (HasTerminal())
        GoOnInBackground(start.launchError.empty() ? 0 : 1);
    return std::nullopt;
}

// Loads the agent's engine library; at `priority`, when given, on a thread of its own that is lowered
// to it and ends with the load. Loading takes tens of milliseconds of processor (Qt Core, libcurl
// and what they pull in): right after the product's start, on a busy machine, that would be taken
// from the product's own start. The run then goes on at the priority it had.
void* LoadEngine(std::optional<int> priority, std::string* error)
{
    // Global: the windows the library may load take the engine's symbols from it.
    const auto load = [error] {
        return platform::LoadCarriedLibrary(platform::FindPayload("VLENGINE", "SO"), "vl-engine", RTLD_GLOBAL,
                                  "the agent's engine", error);
    };
    if (!priority)
        return load();
    void* library = nullptr;
    try {
        std::thread([&] {
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), *priority);
            library = load();
        }).join();
    } catch (const std::system_error&) {
        library = load();  // no thread: loaded at the run's priority
    }
    return library;
}

// Loads the agent's library and lets it run `command` on from `start`, holding `lock`.
int GoOn(int argc, char** argv, Command command, const Start& start, AgentLock& lock)
{
    std::string error;
    void* library = LoadEngine(start.loadPriority, &error);
    auto* run = library ? reinterpret_cast<VellumAgentRunFunction*>(::dlsym(library, kRunAgentSymbol)) : nullptr;
    if (!run) {
        // Nothing more can be done: the product, when it is to start, has been started.
        std::cerr << "vl: " << (library ? "the agent's engine has no entry point" : error) << "\n";
        return 1;
    }
    const auto updater = platform::FindPayload("VLEXE", "EXE");
    const auto windows = platform::FindPayload("VLWINDOWS", "SO");
    VellumAgentRun handed{};
    handed.command = static_cast<int>(command);
    handed.startPriority = start.startPriority;
    handed.productStarted = start.productStarted ? 1 : 0;
    handed.launchError = start.launchError.c_str();
    std::string lockPath;
    handed.lockFd = lock.Detach(&lockPath);
    handed.lockPath = lockPath.c_str();
    handed.updater = updater.data();
    handed.updaterSize = updater.size();
    handed.windows = windows.data();
    handed.windowsSize = windows.size();
    return run(argc, argv, &handed);
}

// --channel NAME: kept beside vl.exe for the checks from now on; nothing is checked or started.
int KeepChannelOf(const std::string& channel)
{
    std::string error;
    if (!KeepChannel(platform::AppDir(), channel, error)) {
        std::cerr << "vl: " << error << "\n";
        return 1;
    }
    if (channel == kStableChannel)
        std::cout << "The product follows the stable channel. A newer version of another channel stays until stable "
                     "passes it; vl.exe --check installs the newest stable release now.\n";
    else
        std::cout << "The product follows the " << channel << " channel from the next check on.\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const ParsedCommand parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "vl: " << parsed.error << "\n" << HelpText();
        return 2;
    }
    switch (parsed.command) {
    case Command::Help:
        std::cout << HelpText();
        return 0;
    case Command::Version:
        std::cout << "vl.exe (Vellum client agent) " << VELLUM_AGENT_VERSION << "\n";
        return 0;
    case Command::Channel:
        return KeepChannelOf(parsed.channel);
    default:
        break;
    }

    Start start;
    start.startPriority = platform::ThreadPriority();  // before any check lowers it
    start.folder = platform::AppDir();
    const CallerTemporaryFolder caller;
    UseOwnTemporaryFolder(start.folder);
    TvlClient client;
    const bool configured = LoadConfiguration(start.folder + "vl.inf", client).empty();

    AgentLock lock;
    if (configured && parsed.command == Command::Run) {
        if (const auto ended = StartFirst(client, start, lock, caller))
            return *ended;
    } else if (configured && parsed.command == Command::Check && !lock.TryAcquire(platform::GetTempDir())) {
        std::cout << "Another vl.exe is checking.\n";
        return 0;
    }
    return GoOn(argc, argv, parsed.command, start, lock);
}
