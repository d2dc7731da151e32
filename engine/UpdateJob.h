#pragma once
// UpdateJob: the work of the update component TtqVellum, without a widget. Its check timer runs
// the schedule; a check fetches the server information file and decides; a newer version is
// fetched file by file into the temporary folder, verified, written into the installation
// information file and handed over to the updater (or the user is sent to a web page).
//
// A check works with the settings it began with (UpdateSettings, taken from the component); the
// job reaches its component only through UpdateJobOwner: its events, its view and its stored
// version.
//
// Everything runs on the thread of the component: transfers and copies report after every block,
// the job shows it on its view (when there is one) and has the host process its pending events
// (EngineHost.h), so a Cancel button works; flags refuse re-entry. Questions go through the
// prompter the component was handed. The schedule's ticks are plain state that the host's timer
// follows; without one, the host calls OnCheckTimer itself.
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/EngineHost.h"
#include "engine/UpdateSettings.h"
#include "engine/UpdateView.h"
#include "inet/Transfer.h"
#include "utils/UtilsCopy.h"
#include "model/TvlServer.h"
#include "sign/Manifest.h"
#include "sign/PatchList.h"
#include "sign/Release.h"

namespace vellum {

class UpdateJobOwner;

class UpdateJob {
public:
    // What the last check came to, for a host that reports it.
    enum class CheckOutcome {
        NotRun,        // no check since the job was made (or the component is not active)
        Failed,        // the server information file could not be fetched or read
        NoUpdate,      // no newer version
        Refused,       // the update was refused (security code, unsafe names, not as signed)
        Declined,      // the user said no, or cancelled the download
        NotInstalled,  // a newer version whose download or hand-over failed or was vetoed
        Postponed,     // a newer version that failed to install lately: not fetched again yet
        HandedOver,    // the updater has been started
        Redirected,    // the user was sent to the update's web page
    };
    struct CheckReport {
        CheckOutcome outcome = CheckOutcome::NotRun;
        long replyCode = 0;  // the server's last reply to the server information request
        std::optional<std::int64_t> retryAfterSeconds;  // its Retry-After, when it gave one
    };

    // What the start-up housekeeping found of an installation handed over in an earlier run.
    struct InstallReadBack {
        bool found = false;      // an installation information file was there
        bool completed = false;  // and it says "Completed"
        std::string number;      // the version it installs
        std::string date;
        std::string report;      // what the updater reported, when it did not complete
    };

    explicit UpdateJob(UpdateJobOwner& component);
    ~UpdateJob();
    UpdateJob(const UpdateJob&) = delete;
    UpdateJob& operator=(const UpdateJob&) = delete;

    // ---- The check (ticks, schedule, one check, the version decision) -------------------------
    // One tick of the schedule: the first (after 250 ms) does the start-up housekeeping.
    void OnCheckTimer();
    void SetTimerInterval();
    // The ticks, as the host's timer is to follow them; each change is told to the host.
    const TickSchedule& Ticks() const { return ticks_; }
    void SetTickInterval(std::chrono::milliseconds interval);
    void StartTicks();
    void StopTicks();
    void RunCheck();
    void DecideUpdate();
    bool ReadInstallInfo();
    void ApplyInstalledVersion(bool completed, const std::string& date, const std::string& number);

    // ---- Fetching and installation -----------------------------------------------------------
    bool ConfirmUpdate();
    // Fetches every file of the update (downloaded, or copied for the file protocol), verifies
    // them and hands over; or sends the user to the update's web page.
    bool InstallUpdate();
    bool VerifyDownloads();
    void DeleteDownloads();
    bool InstallSelfUpgrade();
    bool InstallExternalSetup();
    bool RedirectToUrl(const std::string& url);
    // False when the updater could not be written or started (a veto by OnLaunchUpdater is not
    // a failure: the hand-over simply does not happen).
    bool LaunchUpdater(const std::string& exePath, const std::string& infoPath, const std::string& mode);

    // The Cancel button: stops the transfer or copy under way (after the cancel question).
    void RequestCancel();

    // ---- What the view shows -----------------------------------------------------------------
    // "Downloading file 1 of 3" ("Installing" once the installation has begun).
    std::string ProgressHeading() const;
    // Elapsed and remaining time, and the kilobytes so far of the total.
    std::string ProgressStatus(std::int64_t done, std::int64_t total, std::uint64_t start) const;
    std::string RetrievingText() const;
    std::string FileNameText() const;
    // Empty when the component hides file locations.
    std::string SourceText(const std::string& source) const;
    bool Installing() const { return installing_; }
    void SetInstalling(bool installing) { installing_ = installing; }

    // ---- The view ----------------------------------------------------------------------------
    // The view made by the component's factory, made now if there is none yet; nullptr in hidden
    // mode and without a factory.
    UpdateView* View();
    // The view, if one has been made.
    UpdateView* ExistingView() const { return view_.get(); }
    // The sender of the component's events: the view (made now outside hidden mode); nullptr
    // when there is none.
    UpdateView* Sender();

    // ---- Paths --------------------------------------------------------------------------------
    // Temporary folder + URLFile with its extension replaced by ".vli"; empty without one.
    std::string InstallInfoPath();
    // Temporary folder + "updater.exe"; empty without a temporary folder.
    static std::string UpdaterPath();

    // The server information read by the last check.
    TvlServer& Server() { return *server_; }
    bool CheckInProgress() const { return checkInProgress_; }
    const CheckReport& LastCheck() const { return lastCheck_; }
    const InstallReadBack& LastInstall() const { return readBack_; }

private:
    class TransferWatch;
    class CopyWatch;

    // A check, once begun, keeps the settings it began with, and so does the start-up tick;
    // between them the job follows the component, for a host that asks it something.
    void FollowComponent();
    void PrepareCheck();
    bool FetchServerInformation(const std::string& target);
    // Reads the fetched server information file at `target` into Server(). With a public key
    // configured, its signature file is fetched from the same place first, the signature and the
    // file's bytes are verified before they are parsed, and the parsed server information is held
    // against the manifest; any failure refuses the update (false).
    bool LoadServerInformation(const std::string& target);
    bool FetchSignature(const std::string& target, std::string& bytes);
    // The signature file checked from the root key of vl.pub down: the release key's certificate
    // in force and not below the highest serial of the version record, then the manifest.
    sign::VerifiedRelease VerifyReleaseChain(const sign::PublicKey& root, std::string_view signature,
                                             std::string_view info);
    // Raises the version record's highest key serial to the one the verified update was signed
    // under, at once: a revocation holds from the first check that sees it, installed or not.
    void RememberKeySerial(std::uint64_t serial);
    // The file named after the server information file with `suffix` ("X.inf.ts"), from the same
    // place, at most `limit` bytes; `what` names it in the refusal. Refuses the update otherwise.
    bool FetchBeside(const std::string& suffix, std::uint64_t limit, const std::string& what,
                     const std::string& target, std::string& bytes);
    // A verified release is for this program and current: its signed channel and platform are
    // this program's, its timestamp (fetched beside the signature file, checked with the `key`
    // that verified the signature file: the certified release key, or the root where it signed
    // the release itself) is this signature file's, has not expired (unless on
    // offline media with the check off) and is not older than the newest seen here, and its
    // version is not below the highest signed minimum version seen here. What it tells is kept
    // in the version record. Refuses the update otherwise (false).
    bool ReleaseIsCurrent(const sign::PublicKey& key, const std::string& signature, const sign::Manifest& manifest,
                          const TvlServer& server, const std::string& target);
    // With a verified manifest: every download is the file it signs (size, then SHA-256), and a
    // setup program to be run is one of them. Refuses the update otherwise.
    bool DownloadsMatchSignature();
    // Row `row`'s download is the file its manifest line signs: by the size and SHA-256 taken as
    // it was transferred, else read from the disk (a copy, a file placed by an earlier pass).
    // Throws VlError otherwise.
    void CheckDownload(int row) const;
    // Before the whole files: the update files made from a patch of the installed file, or from
    // the compressed file, as the signed patch list beside the signature file names them; each is
    // in place and matches its signed line. Their indexes, for the whole-file loop to skip; any
    // failure leaves the file to that loop (UpdateJobPatches.cpp).
    std::set<int> FetchSubstitutes(TvlProtocol protocol);
    std::optional<sign::PatchList> FetchPatchList(const std::string& copy);
    bool FetchSubstitute(const sign::PatchList& list, int index, TvlProtocol protocol, const std::string& scratch);
    // Ends the update for `reason`: a log line, a plain box in rmNormal, the downloads deleted
    // (when `downloaded`), nothing installed.
    void RefuseUpdate(const std::string& reason, bool downloaded);
    TransferRequest ServerInfoRequest(const std::string& url) const;
    // `index`: the file's row, when known (its line of the manifest is looked for there first).
    TransferRequest UpdateFileRequest(const TServerFile& file, const std::string& url, int index = -1) const;
    // One transfer watched by the job, on the connections of the running check.
    TransferResult Download(const TransferRequest& request, const std::string& target);
    // Puts every file of the update fetched so far on the disk, with one sync after all of them
    // were written (the writes themselves are not synced one by one): before this, nothing of
    // the update is handed over. Throws IoError when they cannot be synced.
    void SyncDownloads();
    // The private temporary folder: checked once per check and then reused, else asked for now.
    std::string TempDir() const;
    // One update file copied for the file protocol, watched by the job and held to the same
    // limit as its download (FileSize, else the signed size). False when it was cancelled or is
    // longer (logged, the copy removed); input/output errors propagate.
    bool Copy(const TServerFile& file, const std::string& source, const std::string& target);
    // The server information file copied for the file protocol, held to its size limit.
    bool CopyServerInformation(const std::string& source, const std::string& target);
    void Log(const std::string& line) const { log_.WriteLogLine(line); }
    // Whom the job asks and tells: the component's prompter.
    platform::Prompter& Prompter() const;
    // Fetches every whole file of the update that is not `done` already (in the staging area by
    // an earlier pass) into its download target, in row order: a transfer, or a copy for file:.
    // False when the update stops (logged, and the downloads deleted).
    bool FetchWholeFiles(TvlProtocol protocol, const std::vector<bool>& done);
    // Sends the requests of the next few rows from `row` on that are not `done` ahead of their
    // turn (TransferSession::SendAhead), so that the server answers them while the job writes.
    void SendAhead(const std::vector<TransferRequest>& requests, const std::vector<bool>& done, int row);
    // One file of the update into `target`; false when the update stops there (logged, and the
    // downloads deleted). The step is chosen by the protocol: a transfer, or a copy for file:.
    bool TransferFile(int row, const TransferRequest& request, const std::string& target);
    bool CopyFile(const TServerFile& file, const std::string& source, const std::string& target);
    // Progress of the running transfer or copy, called once per block: the bytes are counted
    // every time, the view is updated and events are processed about ten times a second, and
    // always for the first block and for the whole size.
    void ShowProgress(std::int64_t done, std::int64_t total, std::uint64_t start);
    // Starts the progress of a new transfer or copy (its first block is shown at once), and ends
    // it: the last count is shown when it was held back.
    void BeginProgress();
    void EndProgress();
    // The count held back, if any, on the view (while a transfer waits for the network).
    void ShowHeldProgress();
    void ShowFileStart(const std::string& source);
    void ShowJob();
    void HideJob();
    // The host's pending events, when it has an event loop.
    void ProcessEvents();
    // An error that ends a check or the start-up housekeeping, shown as the application shows
    // its errors.
    void ReportError(const std::exception& error);
    // Every file name, sub-folder and setup program of the server information stays inside the
    // folders it is meant for; an update that names anything else is refused with a log line.
    // No text of the server information that goes into a path or into the installation
    // information file holds a control character; refused with a log line otherwise.
    bool ServerTextsArePlain();
    // With CheckSecurityCode on, the server information carries the component's SecurityCode;
    // refused with a log line otherwise.
    bool SecurityCodeMatches();
    bool ServerFilesAreSafe();
    // No two files of the update, and none of the engine's own files in the temporary folder,
    // share a download target; every path fits the file system's limits.
    bool DownloadTargetsAreFree();
    // The version record of the product's folder lets the offered version in: it is newer than
    // the highest ever installed there. A version that is the installed one is no update
    // (`installed`); an older one is refused.
    bool VersionRecordAllows(bool& installed);
    // A version that failed to install lately is not fetched again before its wait is over.
    bool RetryWaitIsOver();
    // The server information file of the channel followed: URLFile for stable (model/Channel.h).
    std::string ServerFileName() const;
    // A newer release is offered to this installation: not halted, and out to everyone, or to
    // its bucket, or the user asked (engine/Rollout.h). A release not offered logs one line and
    // is no update. An unsigned release carries no rollout: it is offered.
    bool ReleaseIsOffered();
    // The signed stable release is older than the installed version, which came from another
    // channel: the product returns to stable with it when the user asked for the check; a
    // scheduled check leaves it on its channel until stable passes it (a log line). Its minimum
    // version was held by ReleaseIsCurrent already.
    bool ReturnsToStable();
    // The version record to put in place with the update: written into the temporary folder,
    // its source and destination appended to `lines`.
    bool AddVersionRecord(std::vector<std::string>& lines);
    std::string VersionRecordPath() const;
    std::string VersionRecordSource() const;
    // The start-up housekeeping of a handed-over installation, once no updater works on it: the
    // updater's report, the downloads it names, their empty folders, the installation
    // information file and what interrupted writes left. False while an updater holds it.
    bool RemoveHandedOverFiles();
    // Logs an installation that did not complete and remembers its version for a while.
    void TellHandedOverInstall();
    // There is a private temporary folder to work in; a log line otherwise.
    bool HasTempDir() const;
    std::string DownloadTarget(const TServerFile& file) const;
    // The folder a row's TargetDir names; the application folder is the one the job found at its
    // start, so that a thousand rows do not each ask the system where the program lives.
    std::string TargetFolderOf(TvlTargetDir dir) const;
    std::string DestinationOf(const TServerFile& file) const;
    // Whether `path` lies below the application folder (by its text; no ".." is left in it).
    bool IsInAppFolder(const std::string& path) const;
    std::string BackupOf(const TServerFile& file) const;
    std::string SetupProgramPath() const;
    bool AskRestart();
    bool WriteInstallInfo(const std::vector<std::string>& paths);
    bool HandOver(const std::vector<std::string>& lines, const char* launchLine, const char* mode);
    int FileCount() const;

    UpdateJobOwner& component_;
    UpdateSettings settings_;
    TickSchedule ticks_;
    std::unique_ptr<UpdateView> view_;
    std::unique_ptr<TvlServer> server_;
    // The verified manifest of the server information, when the update is signed.
    std::optional<sign::Manifest> manifest_;
    // The key that verified the release (the certified release key, or the root where it signed
    // itself) and the server information's verified bytes: what the patch list is checked with.
    std::optional<sign::PublicKey> releaseKey_;
    std::string serverInfoBytes_;
    // The key serial the verified update was signed under (0: none, or the root itself).
    std::uint64_t keySerial_ = 0;
    // The update being installed returns the product to an older stable release (ReturnsToStable).
    bool returning_ = false;
    std::string appDir_;
    // The priority of the host's thread before its first check changed it: the programs the
    // engine starts run at it.
    std::optional<int> hostPriority_;
    CheckReport lastCheck_;
    InstallReadBack readBack_;
    std::uint64_t lastDone_ = 0;  // bytes of the last transfer or copy so far
    // By row, the size and SHA-256 of a signed update's files as they were transferred.
    std::vector<std::optional<sign::Digest>> received_;
    // The progress last reported and whether the view has it; when the view was last updated.
    struct Progress {
        std::int64_t done = 0;
        std::int64_t total = 0;
        std::uint64_t start = 0;
    } progress_;
    bool progressShown_ = true;
    std::optional<std::chrono::steady_clock::time_point> progressShownAt_;
    std::string launchLine_;      // the log line of a hand-over, written once the updater runs
    bool tickBusy_ = false;
    bool checkInProgress_ = false;
    bool installing_ = false;
    std::string currentFileName_;
    int currentFileNumber_ = 0;

    EngineLog log_;  // application folder + "vl.log", as the component's LogFile says
    // Logins typed into the login dialog during this update, for its other files.
    TypedLogins typedLogins_;
    // The connections of the running check: every file from one server goes over one of them.
    // Closed when the check ends.
    TransferSession session_;
    // The private temporary folder as found at the start of the running check; empty outside one.
    std::string checkTempDir_;
    // The Cancel button's requests: the transfer's while one runs, the copy's otherwise.
    CancelToken transferCancel_;
    CancelToken copyCancel_;
    bool transferRunning_ = false;
};

}  // namespace vellum
