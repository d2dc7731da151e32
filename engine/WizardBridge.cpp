/*
 * Keeps one shared state for all of the wizard's transfers and local copies: the log, the request
 * settings, the typed logins and the cancel tokens. LoadTransferSettings fills the request from
 * the component before the server information is fetched. LoadServerTransferSettings then swaps in
 * the server's login and port and lifts the size limit for the update files. Each Download works
 * on its own copy of the shared request. The observers pass progress to the caller's callback and
 * read or clear the shared cancel tokens, which the Cancel button sets through the request
 * functions.
 */
#include "engine/WizardBridge.h"

#include "engine/InetTransfer.h"
#include "engine/Messages.h"
#include "engine/TtqVellum.h"
#include "engine/Utils.h"
#include "model/Scramble.h"
#include "model/Text.h"
#include "model/TvlServer.h"

namespace vellum::bridge {
namespace {

// What the wizard's transfers share until the update job takes them over: the engine log, the
// request the settings are loaded into, the logins typed during this update, the two cancel
// requests (the transfer's and the local copy's) and whether a transfer runs.
struct BridgeState {
    EngineLog log;
    TransferRequest request;
    TypedLogins typedLogins;
    CancelToken transferCancel;
    CancelToken copyCancel;
    // Set only through BridgeTransferObserver::Running; the Cancel button reads it to pick which
    // token to set.
    bool transferRunning = false;
    std::string checkUrl;  // the server information file's URL, for the connection check
    // Given to every BridgeCopyObserver; empty until LoadTransferSettings runs.
    std::string caption, cancelQuestion;
};

BridgeState& State()
{
    // A single instance for the process, built on first use.
    static BridgeState state;
    return state;
}

void SetSwitch(TvlCacheOptions& options, TvlCacheOption member, bool on)
{
    const auto bit = static_cast<TvlCacheOptions>(Bit(member));
    // on ORs in the member's bit and off masks it out; all other bits are left as they were.
    options = static_cast<TvlCacheOptions>(on ? (options | bit) : (options & ~bit));
}

class BridgeTransferObserver : public RememberingObserver {
public:
    // The typed logins are the shared ones, so they persist across transfers until
    // LoadTransferSettings clears them.
    explicit BridgeTransferObserver(const bridge::Progress& progress)
        : RememberingObserver(State().typedLogins), progress_(progress)
    {
    }
    void Running(bool running) override { State().transferRunning = running; }
    void Progress(std::uint64_t done, std::uint64_t total, std::uint64_t start) override
    {
        // An empty std::function is skipped rather than called.
        if (progress_)
            progress_(done, total, start);
    }
    bool CancelRequested() override { return State().transferCancel.Requested(); }
    // Clears the shared request, so a later transfer does not start out cancelled.
    void CancelWithdrawn() override { State().transferCancel.Clear(); }
    const EngineLog& Log() const override { return State().log; }

private:
    // Held by reference: the observer must not outlive the Progress it was given. Download and
    // Copy keep it on the stack for one call only.
    const bridge::Progress& progress_;
};

class BridgeCopyObserver : public CopyObserver {
public:
    explicit BridgeCopyObserver(const bridge::Progress& progress)
        : CopyObserver(State().caption, State().cancelQuestion), progress_(progress)
    {
    }
    void Progress(std::uint64_t done, std::uint64_t total, std::uint64_t start) override
    {
        if (progress_)
            progress_(done, total, start);
    }

private:
    const bridge::Progress& progress_;
};

}  // namespace

void Log(const std::string& line) { State().log.WriteLogLine(line); }

void PrepareTransfer(const TtqVellum& component, const std::string& appDir)
{
    // Replaces the whole log object; the log path is the application folder + "vl.log".
    State().log = EngineLog(appDir + "vl.log", component.LogFile());
}

void LoadTransferSettings(const TtqVellum& component)
{
    BridgeState& state = State();
    TransferRequest& settings = state.request;
    settings.accessType = component.AccessType();
    settings.runMode = component.RunMode();
    settings.warnOnCancel = component.WarnOnCancel();
    settings.port = component.Port();
    settings.proxyServer = component.ProxyServer();
    // The proxy port is a number on the component but a string in the request.
    settings.proxyPort = std::to_string(component.ProxyPort());
    settings.proxyBypass = component.ProxyBypass();
    settings.proxyUserName = component.ProxyUsername();
    settings.proxyPassword = ScrambleText(component.ProxyPassword());
    settings.userName = component.UserName();
    settings.password = ScrambleText(component.Password());
    settings.cacheOptions = component.CacheOptions();
    settings.internetOptions = component.InternetOptions();
    settings.showMessages = component.ShowMessages();
    settings.texts.caption = component.Msg(msgCaption);
    settings.texts.hostUnreachable = component.Msg(msgHostUnreachable);
    settings.texts.fileNotFound = component.Msg(msgFileNotFound);
    settings.texts.connectionLost = component.Msg(msgConnectionLost);
    settings.texts.cancelQuestion = component.Msg(msgCancelQuestion);
    // Resets the per-file values so a size left from an earlier update does not apply to the
    // server information file.
    settings.expectedSize = 0;
    settings.sizeLimit = kServerInfoSizeLimit;  // the server information file comes next
    state.typedLogins.Clear();
    state.transferCancel.Clear();
    state.transferRunning = false;
    // The URL IsConnected probes; it stays empty until this runs.
    state.checkUrl = TrimText(component.ProtocolPrefix() + component.URLPath() + component.URLFile());
    state.caption = component.Msg(msgCaption);
    state.cancelQuestion = component.Msg(msgCancelQuestion);
}

void LoadServerTransferSettings(const TvlServer& server)
{
    BridgeState& state = State();
    state.transferCancel.Clear();
    state.transferRunning = false;
    // Scrambled in the same way as the component's password in LoadTransferSettings.
    state.request.password = ScrambleText(server.Password);
    state.request.port = server.Port;
    state.request.userName = server.UserID;
    state.request.sizeLimit = 0;  // an update file is held to its FileSize when it has one
}

void SetPragmaNoCache(bool on) { SetSwitch(State().request.cacheOptions, TvlCacheOption::coPragmaNoCache, on); }

// Applies to every later Download until it is set again or the settings are reloaded.
void SetExpectedSize(std::int32_t bytes) { State().request.expectedSize = bytes; }

bool IsConnected() { return InetIsConnected(State().checkUrl); }

bool Download(const std::string& url, const std::string& target, const Progress& progress)
{
    // A copy, so setting the URL never touches the shared request; settings changed later affect
    // only later calls.
    TransferRequest request = State().request;
    request.url = url;
    BridgeTransferObserver observer(progress);
    // Only the ok flag of the result is passed on.
    return InetDownloadFile(request, target, observer).ok;
}

void Copy(const std::string& source, const std::string& target, const Progress& progress, bool warnOnCancel)
{
    BridgeCopyObserver observer(progress);
    // The copy token is not cleared here; a request left over from before stays in force until
    // ClearCopyCancel.
    CopyFileWithProgress(source, target, observer, State().copyCancel, warnOnCancel);
}

bool TransferRunning() { return State().transferRunning; }
bool TransferCancelled() { return State().transferCancel.Requested(); }
void RequestTransferCancel() { State().transferCancel.Request(); }
bool CopyCancelled() { return State().copyCancel.Requested(); }
void RequestCopyCancel() { State().copyCancel.Request(); }
void ClearCopyCancel() { State().copyCancel.Clear(); }

}  // namespace vellum::bridge
