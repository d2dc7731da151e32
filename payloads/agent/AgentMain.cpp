// The agent's library: the part of vl.exe that checks, installs and reports (see AgentEntry.h).
// vl.exe loads it for a run that goes on after the product's start, and for every command but
// --help and --version. It loads no Qt: only the windows bring it (AgentWindows.h).
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "Agent.h"
#include "AgentEntry.h"
#include "AgentLock.h"
#include "AgentWindows.h"
#include "BuildPrompter.h"
#include "StartFirst.h"
#include "StatusReport.h"
#include "TemporaryFolder.h"
#include "model/TvlClient.h"
#include "platform/Folders.h"
#include "platform/Payloads.h"
#include "platform/Prompter.h"

namespace {

using namespace vellum;
using namespace vellum::agent;

// Whether windows can be shown: an X or Wayland display, or a platform chosen for Qt (the tests'
// offscreen one).
bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

// The windows. A hidden run makes no widget, needs no display and loads no Qt: only a run that may
// show windows loads them (AgentWindows.h), with the application object that has widgets. Without
// a display (none named, or one that cannot be reached), a normal or silent run shows nothing
// either, and a normal run's questions get their default answer (No: nothing is installed without
// consent).
std::unique_ptr<AgentWindows> OpenWindows(int& argc, char** argv, AgentSetup& setup)
{
    std::unique_ptr<AgentWindows> windows;
    if (setup.mode != TvlRunMode::rmHide && HasDisplay()) {
        // A display that cannot be reached must not end the run before the product is started:
        // Qt then falls back to its platform without windows. The programs started later get
        // the environment as it was.
        const bool chosen = std::getenv("QT_QPA_PLATFORM") != nullptr;
        if (!chosen) {
            const char* session = std::getenv("XDG_SESSION_TYPE");
            const bool wayland = session && std::string(session) == "wayland" && std::getenv("WAYLAND_DISPLAY");
            ::setenv("QT_QPA_PLATFORM", wayland ? "wayland;xcb;minimal" : "xcb;minimal", 1);
        }
        windows = LoadWindows(argc, argv, &setup.windowsError);
        if (!chosen)
            ::unsetenv("QT_QPA_PLATFORM");
        if (windows && windows->CanShow())
            setup.windows = windows.get();
    }
    setup.noDisplay = setup.mode != TvlRunMode::rmHide && !setup.windows;
    return windows;
}

// The payloads vl.exe carries for this library, found as its own (the engine looks the updater up
// by name).
void RegisterPayloads(const VellumAgentRun& run)
{
    if (run.updater) {
        [[maybe_unused]] static const platform::PayloadRegistration updater("VLEXE", "EXE", run.updater,
                                                                            run.updater + run.updaterSize);
    }
    if (run.windows) {
        [[maybe_unused]] static const platform::PayloadRegistration windows("VLWINDOWS", "SO", run.windows,
                                                                            run.windows + run.windowsSize);
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int vellum_agent_run(int argc, char** argv, const VellumAgentRun* run)
{
    RegisterPayloads(*run);
    AgentLock lock;
    if (run->lockFd >= 0)
        lock.Adopt(run->lockFd, run->lockPath);
    const auto command = static_cast<Command>(run->command);
    AgentSetup setup;
    setup.startPriority = run->startPriority;
    setup.folder = platform::AppDir();
    setup.productStarted = run->productStarted != 0;
    setup.launchError = run->launchError;
    TvlClient client;
    const std::string configError = LoadConfiguration(setup.folder + "vl.inf", client);

    if (command == Command::Status) {
        if (!configError.empty()) {
            std::cerr << "vl: " << configError << "\n";
            return 1;
        }
        PrintStatus(client, std::cout);
        return 0;
    }

    setup.mode = configError.empty() ? client.RunMode : TvlRunMode::rmHide;
    const std::unique_ptr<AgentWindows> windows = OpenWindows(argc, argv, setup);

    std::unique_ptr<platform::Prompter> prompter = MakeBuildPrompter();
    if (!prompter && setup.windows)
        prompter = setup.windows->MakePrompter();
    setup.prompter = prompter.get();

    int status = 0;
    if (!configError.empty()) {
        status = RunWithoutConfiguration(client, configError, setup);
    } else {
        Agent agent(client, setup);
        status = agent.Run(command);
    }
    lock.Release();
    RemoveEmptyTemporaryFolders(setup.folder);
    return status;
}
