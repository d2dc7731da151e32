// One update check of the job: preparing the transfer settings, fetching the server information file and
// deciding whether its version is newer.
#include <filesystem>

#include "engine/RemoveOnExit.h"
#include "engine/LocaleText.h"
#include "engine/FailedInstall.h"
#include "engine/Format.h"
#include "inet/InetTransfer.h"
#include "inet/InetUrl.h"
#include "engine/InstallPlan.h"
#include "engine/UpdateJob.h"
#include "engine/UpdateJobOwner.h"
#include "utils/Utils.h"
#include "engine/VersionRecord.h"
#include "model/Protocol.h"
#include "model/ThreadPriority.h"
#include "platform/Process.h"
#include "platform/Prompter.h"

namespace vellum {
namespace {

std::string CheckTimeText(Moment now)
{
    const std::tm local = LocalCalendar(now);
    return ShortDateText(local) + ' ' + LongTimeText(local);
}

// Clears a flag when the scope ends, whichever way it ends.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

// What a check holds only while it runs: the temporary folder it found (checked once, not for
// every file) and its connections, closed when it ends, whichever way.
class CheckScope {
public:
    CheckScope(std::string& tempDir, TransferSession& session) : tempDir_(tempDir), session_(session)
    {
        tempDir_ = GetTempDir();
    }
    ~CheckScope()
    {
        tempDir_.clear();
        session_.Close();
    }
    CheckScope(const CheckScope&) = delete;
    CheckScope& operator=(const CheckScope&) = delete;

private:
    std::string& tempDir_;
    TransferSession& session_;
};

}  // namespace

std::string UpdateJob::TempDir() const { return checkTempDir_.empty() ? GetTempDir() : checkTempDir_; }

void UpdateJob::RunCheck()
{
    if (checkInProgress_)
        return;
    settings_ = component_.Settings();
    if (!settings_.active)
        return;
    component_.CheckStarting(Sender());
    // The host may set the check up in OnCheck: the check works with what it left.
    settings_ = component_.Settings();
    FlagGuard inProgress(checkInProgress_);
    const CheckScope scope(checkTempDir_, session_);
    lastCheck_ = {};
    lastCheck_.outcome = CheckOutcome::Failed;
    try {
        PrepareCheck();
        Log(FormatText("Update check started at: %s", {Arg(CheckTimeText(component_.Now()))}));
        Log("Thread priority set to " + std::to_string(static_cast<int>(settings_.threadPriority)));
        Log(FormatText("Check for update at: %s", {Arg(CheckTimeText(component_.Now()))}));

        if (!HasTempDir())
            return;
        const std::string target = TrimText(TempDir() + settings_.urlFile);
        const RemoveOnExit serverCopy(target);  // the copy goes, however the check ends
        if (!FetchServerInformation(target))
            return;
        if (!LoadServerInformation(target))
            return;
        Log(FormatText("Update file downloaded successfully: %s", {Arg(ServerFileName())}));
        if (!SecurityCodeMatches())
            return;
        DecideUpdate();
    } catch (const std::exception& error) {
        lastCheck_.outcome = CheckOutcome::Failed;
        HideJob();
        ReportError(error);
    }
}

// The server information file into `target`: copied for the file protocol, downloaded otherwise.
bool UpdateJob::FetchServerInformation(const std::string& target)
{
    const std::string urlFile = ServerFileName();
    if (settings_.urlProtocol == TvlProtocol::pFILE) {
        const std::string source = TrimText(settings_.urlPath + urlFile);
        if (!std::filesystem::is_regular_file(source)) {
            Log(FormatText("Error: cannot read file for downloading.\r\n%s", {Arg(source)}));
            return false;
        }
        try {
            return CopyServerInformation(source, target);
        } catch (const IoError&) {
            Log(FormatText("Update file not found: %s. Error copying file.", {Arg(urlFile)}));
            return false;
        }
    }
    const std::string url = BuildUrl(ProtocolScheme(settings_.urlProtocol), settings_.urlPath, urlFile);
    const TransferResult fetched = Download(ServerInfoRequest(url), target);
    if (fetched.offline) {
        Log("Error: no Internet connection.");
        return false;
    }
    lastCheck_.replyCode = fetched.replyCode;
    lastCheck_.retryAfterSeconds = fetched.retryAfterSeconds;
    if (!fetched.ok)
        return false;
    if (!std::filesystem::exists(target)) {
        Log(FormatText("Update file not found: %s. Error downloading file.", {Arg(urlFile)}));
        return false;
    }
    return true;
}

void UpdateJob::PrepareCheck()
{
    log_ = EngineLog(appDir_ + "vl.log", settings_.logFile);
    // A new check: logins typed during an earlier update are forgotten.
    typedLogins_.Clear();
    transferCancel_.Clear();
    transferRunning_ = false;
    // Hidden mode shows nothing and makes no view.
    UpdateView* view = settings_.runMode != TvlRunMode::rmHide ? View() : nullptr;
    if (view)
        view->ApplyCheckSettings(settings_.stayOnTop, settings_.runMode != TvlRunMode::rmSilent);
    if (view_)
        view_->SetCancelCaption(settings_.Msg(msgCancelButton));
    if (!hostPriority_)
        hostPriority_ = platform::ThreadPriority();
    // Only this thread changes, so the programs the engine starts can still run at the priority
    // the host had (see platform::SetThreadPriority).
    platform::SetThreadPriority(NiceValueOf(settings_.threadPriority));
}

bool UpdateJob::SecurityCodeMatches()
{
    if (!settings_.checkSecurityCode || server_->SecurityCode == settings_.securityCode)
        return true;
    RefuseUpdate("The security code of the server information does not match this program's: " +
                     ShowControlCharacters(server_->SecurityCode),
                 false);
    return false;
}

void UpdateJob::DecideUpdate()
{
    const bool byVersion = settings_.versionControl == TvlVersionControl::byVersion;
    const int result = byVersion ? CompareVersions(server_->VersionNumber, settings_.versionNumber)
                                 : CompareVersions(server_->VersionDate, settings_.versionDate);
    bool installed = false;
    returning_ = result == -1 && ReturnsToStable();
    const bool offered = (result == 1 || returning_) && ReleaseIsOffered();
    // A return to stable is below the highest version installed here by its nature.
    if (offered && !returning_ && !VersionRecordAllows(installed) && !installed)
        return;
    if (offered && !installed) {
        if (!RetryWaitIsOver())
            return;
        lastCheck_.outcome = CheckOutcome::NotInstalled;  // until the update says otherwise
        InstallUpdate();
        ReadInstallInfo();
        return;
    }
    lastCheck_.outcome = CheckOutcome::NoUpdate;
    if (settings_.Shows(TvlShowMessage::mNoUpdateAvailable))
        Prompter().Message(platform::MsgKind::Information, settings_.Msg(msgCaption),
                           settings_.Msg(msgNoNewerVersion), platform::MsgButtons::Ok);
}

}  // namespace vellum

namespace vellum {

std::string UpdateJob::VersionRecordPath() const { return appDir_ + VersionRecordFileName(settings_.urlFile); }

bool UpdateJob::VersionRecordAllows(bool& installed)
{
    installed = false;
    VersionRecord record;
    std::string error;
    switch (ReadVersionRecord(VersionRecordPath(), record, error)) {
    case RecordState::Missing:
        return true;
    case RecordState::Unreadable:
        RefuseUpdate("The version record cannot be read: " + error + ".", false);
        return false;
    case RecordState::Read:
        break;
    }
    const bool byVersion = settings_.versionControl == TvlVersionControl::byVersion;
    const std::string& offered = byVersion ? server_->VersionNumber : server_->VersionDate;
    const std::string& highest = byVersion ? record.highestVersion : record.highestDate;
    if (highest.empty() || CompareVersions(offered, highest) == 1)
        return true;
    const std::string& current = byVersion ? record.installedVersion : record.installedDate;
    if (CompareVersions(offered, current) == 0) {
        // Another user of this folder (or this user before the settings were lost) installed it.
        Log("Version " + offered + " is installed in " + appDir_ + " already.");
        installed = true;
        return false;
    }
    RefuseUpdate("Version " + offered + " is not newer than version " + highest + ", the highest installed in " +
                     appDir_ + " (" + VersionRecordPath() + ").",
                 false);
    return false;
}

bool UpdateJob::RetryWaitIsOver()
{
    const auto until =
        component_.InstallRetryWait(server_->VersionNumber, server_->VersionDate, component_.Now());
    if (!until)
        return true;
    const std::string version = server_->VersionNumber.empty() ? server_->VersionDate : server_->VersionNumber;
    Log("Version " + version + " did not install at the last attempt; it is not fetched again before " +
        CalendarText(LocalCalendar(*until)) + ".");
    lastCheck_.outcome = CheckOutcome::Postponed;
    return false;
}

}  // namespace vellum
