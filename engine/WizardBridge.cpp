#include "engine/WizardBridge.h"

#include <fstream>

#include "engine/Messages.h"
#include "engine/TtqVellum.h"
#include "engine/Utils.h"
#include "engine/Wizard.h"
#include "model/Scramble.h"
#include "model/TvlServer.h"

namespace vellum::bridge {
namespace {

// Stand-in for the transfer layer's settings until it lands.
struct TransferState {
    bool logEnabled = false;
    std::string logPath;
    bool running = false;
    bool cancel = false;
};

TransferState& State()
{
    static TransferState state;
    return state;
}

}  // namespace

void Log(const std::string& line)
{
    const auto& state = State();
    if (!state.logEnabled)
        return;
    std::ofstream out(state.logPath, std::ios::binary | std::ios::app);
    out << line << "\r\n";
}

void PrepareTransfer(const TtqVellum& component, const std::string& appDir)
{
    State().logPath = appDir + "vl.log";
    State().logEnabled = component.LogFile();
}

void LoadTransferSettings(const TtqVellum& component)
{
    State().running = false;
    State().cancel = false;
    g_cancelCaption = component.Msg(msgCaption);
    g_cancelQuestion = component.Msg(msgCancelQuestion);
}

void LoadServerTransferSettings(const TvlServer& server)
{
    (void)server;
    State().running = false;
    State().cancel = false;
}

void SetPragmaNoCache(bool on) { (void)on; }
void SetExpectedSize(std::int32_t bytes) { (void)bytes; }

bool IsConnected() { return true; }

bool Download(const std::string& url, const std::string& target, TfmWizard& wizard)
{
    (void)url;
    (void)target;
    (void)wizard;
    return false;
}

void Copy(const std::string& source, const std::string& target, TfmWizard& wizard, bool warnOnCancel)
{
    CopyFileWithProgress(
        source, target,
        [&wizard](std::uint64_t done, std::uint64_t total, std::uint64_t start) {
            wizard.ShowProgress(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total), start);
        },
        warnOnCancel);
}

bool TransferRunning() { return State().running; }
bool TransferCancelled() { return State().cancel; }
void RequestTransferCancel() { State().cancel = true; }
bool CopyCancelled() { return g_cancelRequested; }
void RequestCopyCancel() { g_cancelRequested = true; }
void ClearCopyCancel() { g_cancelRequested = false; }

}  // namespace vellum::bridge
