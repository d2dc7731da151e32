#pragma once
// TtqVellum: the update component a host application places on its main window to keep itself up
// to date. Its properties say where the host's server information file lies, how to connect, when
// to check and how visible the engine is; its job (UpdateJob) does the work. It needs no widget:
// a program with widgets gives it a view (the wizard, wizard/Wizard.h) through SetViewFactory, and a
// program with an event loop lends it the loop (EngineHost.h).
#include <functional>
#include <memory>
#include <string>

#include "engine/EngineHost.h"
#include "engine/Messages.h"
#include "engine/UpdateSettings.h"
#include "engine/UpdateView.h"
#include "inet/TransferLimits.h"
#include "model/DayAndTime.h"
#include "model/Enums.h"
#include "model/Moment.h"
#include "platform/Prompter.h"

namespace vellum {

class UpdateJob;

// Event types. Sender is the job's view; nullptr when there is none (hidden mode, no widgets).
using TNotifyEvent = std::function<void(UpdateView* sender)>;
// Launch arrives true; setting it to false cancels the hand-over to the updater.
using TtqLaunchUpdater = std::function<void(UpdateView* sender, bool& launch)>;
// May change the version date and number about to be stored as CheckedDate and CheckedVersion.
using TtqSetRegistryValues =
    std::function<void(UpdateView* sender, std::string& newVerDate, std::string& newVerNum)>;

class TtqVellum {
public:
    TtqVellum();
    ~TtqVellum();
    TtqVellum(const TtqVellum&) = delete;
    TtqVellum& operator=(const TtqVellum&) = delete;

    // Adds (true) or removes (false) mNoUpdateAvailable in ShowMessages, then checks at once,
    // whatever the schedule says. `askedByUser`: the user asked for this check (a Check Now
    // button, a command): a release in steps is offered whatever its share (never when halted),
    // and a product that left the stable channel may return to an older stable release.
    void CheckForUpdate(bool announceNoUpdate, bool askedByUser = false);

    UpdateJob& Job() const { return *job_; }
    // The properties as a check that began now would work with: the job takes them when a check
    // or its start-up tick begins, and reads nothing else of the component.
    UpdateSettings Settings() const;

    // The host's title: it names the registry key and appears in the update question. The
    // source set by the host answers (a program with widgets: its main window's title); without
    // one, the title set here; without that, the application's name.
    std::string HostTitle() const;
    void SetHostTitle(const std::string& title) { hostTitle_ = title; }
    void SetHostTitleSource(std::function<std::string()> source) { hostTitleSource_ = std::move(source); }
    // The name the registry key is made of, taken whole; empty (the default): the host title up to
    // its first "-", which leaves out the document a window title names.
    const std::string& RegistryName() const { return registryName_; }
    void SetRegistryName(const std::string& name) { registryName_ = name; }

    // Whom the job asks its questions and shows its boxes through, the transfers' login dialog
    // and the cancel question included (not owned; it outlives the component or is handed
    // again). Without one, no one is asked: each question gets its default answer on stderr
    // (platform::ConsolePrompter).
    platform::Prompter& Prompter() const { return *prompter_; }
    void SetPrompter(platform::Prompter& prompter) { prompter_ = &prompter; }

    // What the host lends the component: its event loop's hooks (see EngineHost.h). Setting it
    // tells the host the job's ticks at once.
    const EngineHost& Host() const { return host_; }
    void SetHost(EngineHost host);

    // The clock the component reads "now" from; an empty function is the system's clock.
    Moment Now() const;
    void SetClock(std::function<Moment()> clock) { clock_ = std::move(clock); }

    // How the job makes its view when it first shows something (never in hidden mode). Without
    // a factory the job shows nothing.
    const UpdateViewFactory& ViewFactory() const { return viewFactory_; }
    void SetViewFactory(UpdateViewFactory factory) { viewFactory_ = std::move(factory); }

    // ---- Properties ----------------------------------------------------------------------------
    TvlAccessType AccessType() const { return accessType_; }
    void SetAccessType(TvlAccessType value) { accessType_ = value; }

    bool Active() const { return active_; }
    // Storing true runs the job's timer handler once, as if the timer had fired.
    void SetActive(bool value);

    int AutoCheckDelay() const { return autoCheckDelay_; }
    void SetAutoCheckDelay(int milliseconds);  // below 1000 is stored as 1000

    TvlCacheOptions CacheOptions() const { return cacheOptions_; }
    void SetCacheOptions(TvlCacheOptions value) { cacheOptions_ = value; }

    TvlDay CheckDay() const { return checkDay_; }
    void SetCheckDay(TvlDay value) { checkDay_ = value; }

    // The check time, stored in the locale's long time format; an empty or unreadable text
    // means 2:00:00 AM.
    const std::string& CheckTime() const { return checkTime_; }
    void SetCheckTime(const std::string& text);
    TimeOfDay CheckTimeValue() const { return checkTimeValue_; }

    // When on, a server information file whose SecurityCode is not SecurityCode() is refused
    // before anything is downloaded.
    bool CheckSecurityCode() const { return checkSecurityCode_; }
    void SetCheckSecurityCode(bool value) { checkSecurityCode_ = value; }
    const std::string& SecurityCode() const { return securityCode_; }
    void SetSecurityCode(const std::string& value) { securityCode_ = value; }

    // The publisher's public key (the one line of a vl.pub). When set, every server information
    // file must come with its signature file X.inf.sig, and every downloaded file must be the one
    // it signs; anything else is refused, never installed unsigned. Empty (the default): updates
    // are not signed.
    const std::string& PublicKeyFile() const { return publicKeyFile_; }
    void SetPublicKeyFile(const std::string& path) { publicKeyFile_ = path; }
    // The same key given as its line itself, for a program that carries its maker's key (a build
    // setting); it is used instead of PublicKeyFile when set.
    const std::string& PublicKey() const { return publicKey_; }
    void SetPublicKey(const std::string& line) { publicKey_ = line; }
    // Whether the timestamp of a signed update read from offline media (the file protocol) must
    // not have expired (the default). Turned off, the check says so in the log.
    bool CheckExpiryOnMedia() const { return checkExpiryOnMedia_; }
    void SetCheckExpiryOnMedia(bool value) { checkExpiryOnMedia_ = value; }
    // The release channel followed (model/Channel.h): the server information file read is the
    // channel's (URLFile for stable), and a signed release must name this channel. Empty: stable.
    const std::string& Channel() const { return channel_; }
    void SetChannel(const std::string& channel) { channel_ = channel; }

    bool CloseEXE() const { return closeExe_; }
    void SetCloseEXE(bool value) { closeExe_ = value; }

    bool CreateBackup() const { return createBackup_; }
    void SetCreateBackup(bool value) { createBackup_ = value; }

    bool HideFileLocation() const { return hideFileLocation_; }
    void SetHideFileLocation(bool value) { hideFileLocation_ = value; }

    TvlInternetOptions InternetOptions() const { return internetOptions_; }
    void SetInternetOptions(TvlInternetOptions value) { internetOptions_ = value; }

    bool LaunchApp() const { return launchApp_; }
    void SetLaunchApp(bool value) { launchApp_ = value; }

    const std::string& LaunchParams() const { return launchParams_; }
    void SetLaunchParams(const std::string& value) { launchParams_ = value; }

    bool LogFile() const { return logFile_; }
    void SetLogFile(bool value) { logFile_ = value; }

    // When on, an update whose files would land outside the application folder (a target folder
    // other than the application's, or one that resolves outside it) is refused before anything is
    // downloaded. A program that updates only itself sets it; off by default.
    bool AppFolderOnly() const { return appFolderOnly_; }
    void SetAppFolderOnly(bool value) { appFolderOnly_ = value; }

    MessageTable& MsgStrs() { return msgStrs_; }
    const MessageTable& MsgStrs() const { return msgStrs_; }
    // The text at `index` of the table (empty when the host shortened the table).
    const std::string& Msg(int index) const { return MessageAt(msgStrs_, index); }

    const std::string& ProxyBypass() const { return proxyBypass_; }
    void SetProxyBypass(const std::string& value) { proxyBypass_ = value; }

    // Held scrambled, as stored.
    const std::string& ProxyPassword() const { return proxyPassword_; }
    void SetProxyPassword(const std::string& scrambled) { proxyPassword_ = scrambled; }

    int ProxyPort() const { return proxyPort_; }
    void SetProxyPort(int value) { proxyPort_ = value; }

    const std::string& ProxyServer() const { return proxyServer_; }
    void SetProxyServer(const std::string& value) { proxyServer_ = value; }

    const std::string& ProxyUsername() const { return proxyUsername_; }
    void SetProxyUsername(const std::string& value) { proxyUsername_ = value; }

    TvlRunMode RunMode() const { return runMode_; }
    void SetRunMode(TvlRunMode value) { runMode_ = value; }

    TvlSchedule Schedule() const { return schedule_; }
    void SetSchedule(TvlSchedule value) { schedule_ = value; }

    TvlShowMessages ShowMessages() const { return showMessages_; }
    void SetShowMessages(TvlShowMessages value) { showMessages_ = value; }
    bool Shows(TvlShowMessage member) const { return Contains(showMessages_, member); }

    // Bytes per read pass of every transfer; 0 leaves the transfer layer's own.
    int TransferBufferSize() const { return transferBufferSize_; }
    void SetTransferBufferSize(int bytes) { transferBufferSize_ = bytes < 0 ? 0 : bytes; }

    // The deadline of the check and of each update file, and the speed floor of every transfer.
    const TransferLimits& Limits() const { return transferLimits_; }
    void SetLimits(const TransferLimits& limits) { transferLimits_ = limits; }

    bool StayOnTop() const { return stayOnTop_; }
    void SetStayOnTop(bool value) { stayOnTop_ = value; }

    TThreadPriority ThreadPriority() const { return threadPriority_; }
    void SetThreadPriority(TThreadPriority value) { threadPriority_ = value; }

    bool WarnOnCancel() const { return warnOnCancel_; }
    void SetWarnOnCancel(bool value) { warnOnCancel_ = value; }

    bool WarnOnRestart() const { return warnOnRestart_; }
    void SetWarnOnRestart(bool value) { warnOnRestart_ = value; }

    // Kept for the host: FTP transfers are always passive.
    bool FTPPassive() const { return ftpPassive_; }
    void SetFTPPassive(bool value) { ftpPassive_ = value; }

    // Kept for the host: the login is used whenever UserName is not empty.
    bool Login() const { return login_; }
    void SetLogin(bool value) { login_ = value; }

    // Held scrambled, as stored.
    const std::string& Password() const { return password_; }
    void SetPassword(const std::string& scrambled) { password_ = scrambled; }

    int Port() const { return port_; }
    void SetPort(int value) { port_ = value; }

    const std::string& URLFile() const { return urlFile_; }
    void SetURLFile(const std::string& value) { urlFile_ = value; }

    // Appends "/" when the text is not empty and does not end with one (the separator is chosen
    // by the protocol in force: for pFILE a folder path, for the others host and path).
    const std::string& URLPath() const { return urlPath_; }
    void SetURLPath(const std::string& value);

    // Also sets the protocol prefix and Port: http:// 80, https:// 443, ftp:// 21, file:// 0.
    TvlProtocol URLProtocol() const { return urlProtocol_; }
    void SetURLProtocol(TvlProtocol value);
    const std::string& ProtocolPrefix() const { return protocolPrefix_; }

    bool UseRegistry() const { return useRegistry_; }
    void SetUseRegistry(bool value) { useRegistry_ = value; }

    const std::string& UserName() const { return userName_; }
    void SetUserName(const std::string& value) { userName_ = value; }

    TvlVersionControl VersionControl() const { return versionControl_; }
    void SetVersionControl(TvlVersionControl value) { versionControl_ = value; }

    // An empty text is replaced by the current date and time, "yyyy-mm-dd hh:nn:ss".
    const std::string& VersionDate() const { return versionDate_; }
    void SetVersionDate(const std::string& value);

    const std::string& VersionNumber() const { return versionNumber_; }
    void SetVersionNumber(const std::string& value) { versionNumber_ = value; }

    // ---- Events --------------------------------------------------------------------------------
    TNotifyEvent OnCheck;
    TNotifyEvent OnCompleted;
    TNotifyEvent OnCheckCompleted;
    TtqLaunchUpdater OnLaunchUpdater;
    TtqSetRegistryValues OnSetRegistry;

private:
    TvlAccessType accessType_ = TvlAccessType::atPreconfig;
    bool active_ = true;
    int autoCheckDelay_ = 2000;
    TvlCacheOptions cacheOptions_ = static_cast<TvlCacheOptions>(Bit(TvlCacheOption::coAlwaysReload) |
                                                                 Bit(TvlCacheOption::coPragmaNoCache));
    TvlDay checkDay_ = TvlDay::Sunday;
    std::string checkTime_;
    TimeOfDay checkTimeValue_;
    bool checkSecurityCode_ = false;
    std::string securityCode_;
    std::string publicKeyFile_;
    std::string publicKey_;
    bool checkExpiryOnMedia_ = true;
    std::string channel_;
    bool askedByUser_ = false;  // during a CheckForUpdate the user asked for
    bool closeExe_ = true;
    bool createBackup_ = false;
    bool hideFileLocation_ = false;
    TvlInternetOptions internetOptions_ = static_cast<TvlInternetOptions>(Bit(TvlInternetOption::ioKeepConnection));
    bool launchApp_ = true;
    std::string launchParams_;
    bool logFile_ = true;
    bool appFolderOnly_ = false;
    MessageTable msgStrs_;
    std::string proxyBypass_ = "127.0.0.1,";
    std::string proxyPassword_;
    int proxyPort_ = 8080;
    std::string proxyServer_;
    std::string proxyUsername_;
    TvlRunMode runMode_ = TvlRunMode::rmNormal;
    TvlSchedule schedule_ = TvlSchedule::schStart;
    TvlShowMessages showMessages_ = static_cast<TvlShowMessages>(
        Bit(TvlShowMessage::mAskUpgrade) | Bit(TvlShowMessage::mPromptCancel) |
        Bit(TvlShowMessage::mNoUpdateAvailable) | Bit(TvlShowMessage::mPasswordRequest));
    bool stayOnTop_ = true;
    int transferBufferSize_ = 0;
    TransferLimits transferLimits_;
    TThreadPriority threadPriority_ = TThreadPriority::tpNormal;
    bool warnOnCancel_ = true;
    bool warnOnRestart_ = true;
    bool ftpPassive_ = true;
    bool login_ = false;
    std::string password_;
    int port_ = 80;
    std::string urlFile_ = "update_01.inf";
    std::string urlPath_;
    TvlProtocol urlProtocol_ = TvlProtocol::pHTTP;
    std::string protocolPrefix_;
    bool useRegistry_ = true;
    std::string userName_;
    TvlVersionControl versionControl_ = TvlVersionControl::byVersion;
    std::string versionDate_;
    std::string versionNumber_ = "1.00.00";

    std::string hostTitle_;
    std::string registryName_;
    std::function<std::string()> hostTitleSource_;
    UpdateViewFactory viewFactory_;
    platform::ConsolePrompter console_;
    platform::Prompter* prompter_ = &console_;
    class JobLink;
    std::unique_ptr<JobLink> jobLink_;  // the job's way back (events, view, stored state, prompter)
    EngineHost host_;
    std::function<Moment()> clock_;
    std::unique_ptr<UpdateJob> job_;
};

}  // namespace vellum
