#pragma once
// One run of the agent over the entries of its configuration: the start-up housekeeping of each
// entry, the checks the schedule (or --check) calls for, the hand-over of the first update that is
// accepted, and the start of the product.
#include <memory>
#include <string>
#include <vector>

#include "AgentCommandLine.h"
#include "inet/Transfer.h"
#include "model/Enums.h"
#include "platform/Prompter.h"

namespace vellum {
class TtqVellum;
class TvlClient;
}  // namespace vellum

namespace vellum::agent {

class AgentWindows;

struct AgentSetup {
    std::string folder;      // the agent's folder (the product's), ending in "/"
    int startPriority = 0;   // the nice value vl.exe was started with
    TvlRunMode mode = TvlRunMode::rmNormal;  // the run mode in force
    AgentWindows* windows = nullptr;         // the windows, when they can be shown
    platform::Prompter* prompter = nullptr;  // whom the run asks (not owned); none: no one is asked
    std::string windowsError;                // why the windows could not be loaded
    bool noDisplay = false;                  // a normal or silent run without a display to show it on
    bool productStarted = false;  // the product was started before the run (or its start failed:)
    std::string launchError;      // why it could not be started
};

class Agent {
public:
    Agent(const TvlClient& client, AgentSetup setup);
    ~Agent();
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    // Command::Run, Check, Updated or Installed. The exit status: 0 when nothing failed.
    int Run(Command command);

private:
    void MakeComponents();
    // The lines that open the log once the housekeeping has begun it afresh.
    void LogStart(Command command);
    enum class EntryResult {
        Next,        // nothing accepted: the next entry is looked at
        Done,        // the user was sent to the update's web page: no more entries this run
        HandedOver,  // the updater has taken over; it starts vl.exe again
    };
    // True when an update was handed over.
    bool CheckEntries(Command command);
    EntryResult CheckEntry(TtqVellum& component, Command command, bool& delayed);
    void Fail(const std::string& text);
    // Whom the run asks: the setup's prompter, else no one (the console).
    platform::Prompter& Prompter() { return setup_.prompter ? *setup_.prompter : console_; }
    bool StartProduct();
    // An update that is ready while the product runs and may not be closed: installed once no
    // copy runs any more, when its downloads are still the ones that were verified.
    bool InstallWhenClosed(TtqVellum& component, const std::string& executable);

    const TvlClient& client_;
    AgentSetup setup_;
    platform::ConsolePrompter console_;
    EngineLog log_;
    std::vector<std::unique_ptr<TtqVellum>> components_;  // nullptr for an entry that cannot be used
    std::vector<std::string> entryErrors_;
    bool failed_ = false;
    bool channelUnreadable_ = false;  // vl.channel holds no channel: no entry is checked
};

// When vl.inf cannot be read: the error goes to the log and stderr, and the product is started
// all the same, from what was read before the error or else as the last readable vl.inf said.
// Returns 1.
int RunWithoutConfiguration(const TvlClient& partial, const std::string& error, const AgentSetup& setup);

}  // namespace vellum::agent
