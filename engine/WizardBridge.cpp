#include "engine/WizardBridge.h"

#include "engine/InetTransfer.h"
#include "engine/Messages.h"
#include "engine/TtqVellum.h"
#include "engine/Utils.h"
#include "engine/Wizard.h"
#include "model/Scramble.h"
#include "model/TvlServer.h"

namespace vellum::bridge {
namespace {

void SetSwitch(TvlCacheOptions& options, TvlCacheOption member, bool on)
{
    const auto bit = static_cast<TvlCacheOptions>(Bit(member));
    options = static_cast<TvlCacheOptions>(on ? (options | bit) : (options & ~bit));
}

}  // namespace

void Log(const std::string& line) { WriteLogLine(line); }

void PrepareTransfer(const TtqVellum& component, const std::string& appDir)
{
    TransferSettings& settings = InetSettings();
    settings.tempDir = GetTempDir();
    settings.logPath = appDir + "vl.log";
    settings.logEnabled = component.LogFile();
}

void LoadTransferSettings(const TtqVellum& component)
{
    TransferSettings& settings = InetSettings();
    settings.accessType = component.AccessType();
    settings.runMode = component.RunMode();
    settings.warnOnCancel = component.WarnOnCancel();
    settings.port = component.Port();
    settings.proxyServer = component.ProxyServer();
    settings.proxyPort = std::to_string(component.ProxyPort());
    settings.proxyBypass = component.ProxyBypass();
    settings.proxyUserName = component.ProxyUsername();
    settings.proxyPassword = ScrambleText(component.ProxyPassword());
    settings.userName = component.UserName();
    settings.password = ScrambleText(component.Password());
    settings.cacheOptions = component.CacheOptions();
    settings.internetOptions = component.InternetOptions();
    settings.showMessages = component.ShowMessages();
    settings.caption = component.Msg(msgCaption);
    settings.hostUnreachableText = component.Msg(msgHostUnreachable);
    settings.fileNotFoundText = component.Msg(msgFileNotFound);
    settings.connectionLostText = component.Msg(msgConnectionLost);
    settings.cancelQuestionText = component.Msg(msgCancelQuestion);
    settings.expectedSize = 0;
    settings.sizeLimit = kServerInfoSizeLimit;  // the server information file comes next
    settings.typedServerLogin = {};
    settings.typedProxyLogin = {};
    settings.cancel = false;
    settings.running = false;
    g_cancelCaption = component.Msg(msgCaption);
    g_cancelQuestion = component.Msg(msgCancelQuestion);
}

void LoadServerTransferSettings(const TvlServer& server)
{
    TransferSettings& settings = InetSettings();
    settings.cancel = false;
    settings.running = false;
    settings.tempDir = GetTempDir();
    settings.password = ScrambleText(server.Password);
    settings.port = server.Port;
    settings.userName = server.UserID;
    settings.sizeLimit = 0;  // an update file is held to its FileSize when it has one
}

void SetPragmaNoCache(bool on) { SetSwitch(InetSettings().cacheOptions, TvlCacheOption::coPragmaNoCache, on); }

void SetExpectedSize(std::int32_t bytes) { InetSettings().expectedSize = bytes; }

bool IsConnected() { return InetIsConnected(); }

bool Download(const std::string& url, const std::string& target, TfmWizard& wizard)
{
    return InetDownloadFile(url, target, [&wizard](std::uint64_t done, std::uint64_t total, std::uint64_t start) {
        wizard.ShowProgress(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total), start);
    });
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

bool TransferRunning() { return InetSettings().running; }
bool TransferCancelled() { return InetSettings().cancel; }
void RequestTransferCancel() { InetSettings().cancel = true; }
bool CopyCancelled() { return g_cancelRequested; }
void RequestCopyCancel() { g_cancelRequested = true; }
void ClearCopyCancel() { g_cancelRequested = false; }

}  // namespace vellum::bridge
