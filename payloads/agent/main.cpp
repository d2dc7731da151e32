// vl.exe: the client agent. Reads the vl.inf beside its own executable, keeps the product in its
// folder up to date with the update engine and starts it (see README.md).
#include <QCoreApplication>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Agent.h"
#include "AgentLock.h"
#include "AgentState.h"
#include "AgentWindows.h"
#include "AgentCommandLine.h"
#include "ProductLaunch.h"
#include "StartFirst.h"
#include "StatusReport.h"
#include "TemporaryFolder.h"
#include "TestPrompter.h"
#include "engine/Utils.h"
#include "model/TvlClient.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/Prompter.h"

#ifndef VELLUM_AGENT_VERSION
#define VELLUM_AGENT_VERSION "0"
#endif

namespace {

using namespace vellum;
using namespace vellum::agent;

// Reads the configuration; the error text, empty when it was read whole.
std::string LoadConfiguration(const std::string& path, TvlClient& client)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return "no client configuration at " + path;
    try {
        client.LoadFromFile(path);
    } catch (const std::exception& e) {
        return path + ": " + e.what();
    }
    return {};
}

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

// The application object. A hidden run makes no widget and needs no display: only a run that may
// show windows loads them (AgentWindows.h), with the application object that has widgets. Without
// a display (none named, or one that cannot be reached), a normal or silent run shows nothing
// either, and a normal run's questions get their default answer (No: nothing is installed without
// consent).
struct Application {
    std::unique_ptr<AgentWindows> windows;  // holds the application object when it has widgets
    std::unique_ptr<QCoreApplication> core;  // else this one
};

Application MakeApplication(int& argc, char** argv, AgentSetup& setup)
{
    Application app;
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
        app.windows = LoadWindows(argc, argv, &setup.windowsError);
        if (!chosen)
            ::unsetenv("QT_QPA_PLATFORM");
        if (app.windows && app.windows->CanShow())
            setup.windows = app.windows.get();
    }
    if (!app.windows)
        app.core = std::make_unique<QCoreApplication>(argc, argv);
    setup.noDisplay = setup.mode != TvlRunMode::rmHide && !setup.windows;
    return app;
}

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
std::optional<int> StartFirst(const TvlClient& client, AgentSetup& setup, AgentLock& lock,
                              const CallerTemporaryFolder& caller)
{
    const std::string work = GetTempDir();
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
    const auto remembered = RecallLaunch(setup.folder);
    const bool known = remembered && remembered->appFile == launch.appFile &&
                       remembered->launchParams == launch.launchParams && remembered->launchApp == launch.launchApp;
    caller.Restore();
    if (!alone || (known && !AnyCheckDue(client, QDateTime::currentDateTime()))) {
        lock.Release();  // nothing is left to guard, and exec would keep the file
        setup.launchError = ExecProduct(setup.folder, launch);
        std::cerr << "vl: the product could not be started: " << setup.launchError << "\n";
        if (!alone)
            return 1;
    } else if (!LaunchProduct(setup.folder, launch.appFile, launch.launchParams, setup.startPriority,
                              &setup.launchError)) {
        std::cerr << "vl: the product could not be started: " << setup.launchError << "\n";
    }
    setup.productStarted = true;
    UseOwnTemporaryFolder(setup.folder);
    // The rest of the run holds no terminal: the shell it was typed in gets it back.
    if (HasTerminal())
        GoOnInBackground(setup.launchError.empty() ? 0 : 1);
    return std::nullopt;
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
    default:
        break;
    }

    AgentSetup setup;
    setup.startPriority = platform::ThreadPriority();  // before any check lowers it
    setup.folder = platform::AppDir();
    const CallerTemporaryFolder caller;
    UseOwnTemporaryFolder(setup.folder);
    TvlClient client;
    const std::string configError = LoadConfiguration(setup.folder + "vl.inf", client);

    if (parsed.command == Command::Status) {
        QCoreApplication app(argc, argv);
        if (!configError.empty()) {
            std::cerr << "vl: " << configError << "\n";
            return 1;
        }
        PrintStatus(client, std::cout);
        return 0;
    }

    AgentLock lock;
    if (configError.empty() && (parsed.command == Command::Run || parsed.command == Command::Check)) {
        std::optional<int> ended;
        if (parsed.command == Command::Run) {
            ended = StartFirst(client, setup, lock, caller);
        } else if (!lock.TryAcquire(GetTempDir())) {
            std::cout << "Another vl.exe is checking.\n";
            ended = 0;
        }
        if (ended)
            return *ended;
    }

    setup.mode = configError.empty() ? client.RunMode : TvlRunMode::rmHide;
    const Application app = MakeApplication(argc, argv, setup);
    QCoreApplication::setApplicationName(QStringLiteral("vl"));

    std::unique_ptr<platform::Prompter> prompter = TestPrompterFromEnvironment();
    if (!prompter && setup.windows)
        prompter = setup.windows->MakePrompter();
    platform::SetPrompter(prompter.get());

    int status = 0;
    if (!configError.empty()) {
        status = RunWithoutConfiguration(client, configError, setup);
    } else {
        Agent agent(client, setup);
        status = agent.Run(parsed.command);
    }
    lock.Release();
    RemoveEmptyTemporaryFolders(setup.folder);
    platform::SetPrompter(nullptr);
    return status;
}
