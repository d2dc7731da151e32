#pragma once
// The agent's windows: the wizard, the message boxes and the tray icon. They live in a library of
// their own (AgentWindows.cpp and what it builds on), which vl.exe carries inside itself and the
// agent's engine library loads only when windows may be shown, so that a run that shows none loads
// no Qt at all: the engine links none. The windows take the engine from the engine library (loaded
// global for that), so both work on the same objects.
#include <memory>
#include <string>

namespace vellum {
class TtqVellum;
class UpdateJob;
class UpdateView;
namespace platform {
class Prompter;
}
}  // namespace vellum

namespace vellum::agent {

// Something the windows show until it is destroyed.
class Shown {
public:
    virtual ~Shown() = default;
};

class AgentWindows {
public:
    virtual ~AgentWindows() = default;
    // Whether windows can be shown: false when the display could not be reached and Qt fell back
    // to its platform without windows.
    virtual bool CanShow() const = 0;
    // Qt's message boxes and dialogs.
    virtual std::unique_ptr<platform::Prompter> MakePrompter() = 0;
    // The wizard, the view of an update job.
    virtual std::unique_ptr<UpdateView> MakeWizard(UpdateJob& job) = 0;
    // Lends `component` the windows' event loop (qthost/QtEngineHost.h), so that the wizard's
    // Cancel button answers while a transfer waits.
    virtual void LendEventLoop(TtqVellum& component) = 0;
    // The tray icon with `tip` as its tooltip, shown until it is destroyed; nullptr when the
    // desktop has no tray.
    virtual std::unique_ptr<Shown> ShowTrayIcon(const std::string& tip) = 0;
};

// The library's one entry point: makes the application object with widgets (owned by the returned
// object, which must outlive every window it made) from the program's arguments, named "vl".
using OpenWindowsFunction = AgentWindows*(int& argc, char** argv);
inline constexpr const char* kOpenWindowsSymbol = "vellum_agent_open_windows";

// Loads the library this vl.exe carries and opens its windows. nullptr with `error` set when the
// library cannot be loaded; the run then shows nothing, as without a display.
std::unique_ptr<AgentWindows> LoadWindows(int& argc, char** argv, std::string* error);

}  // namespace vellum::agent
