#pragma once
// TfmWizard: the update wizard owned by TtqVellum. Hidden while it checks; shown with the progress
// of each file while an update is fetched. Its check timer runs the schedule.
//
// Everything runs on the GUI thread: transfers and copies call ShowProgress after every block,
// which processes pending events, so Cancel works; flags refuse re-entry.
#include <QDialog>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/TvlServer.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QFrame;
class QTimer;

namespace vellum {

class TellLabel;
class TtqVellum;

class TfmWizard : public QDialog {
    Q_OBJECT
public:
    explicit TfmWizard(TtqVellum* component);
    ~TfmWizard() override;

    // ---- The check (timer, schedule, one check, the version decision) -------------------------
    void OnCheckTimer();
    void SetTimerInterval();
    void RunCheck();
    void PrepareCheck();
    void LoadTransferSettings();
    void DecideUpdate();
    bool ReadInstallInfo();
    void ApplyInstalledVersion(bool completed, const std::string& date, const std::string& number);

    // ---- Download and installation -----------------------------------------------------------
    bool ConfirmUpdate();
    bool DownloadUpdate();
    bool CopyUpdate();
    void LoadServerTransferSettings();
    bool VerifyDownloads();
    void DeleteDownloads();
    bool InstallSelfUpgrade();
    bool InstallExternalSetup();
    bool RedirectToUrl();
    // False when the updater could not be written or started (a veto by OnLaunchUpdater is not
    // a failure: the hand-over simply does not happen).
    bool LaunchUpdater(const std::string& exePath, const std::string& infoPath, const std::string& mode);

    // ---- Progress display --------------------------------------------------------------------
    // The progress callback of every download and copy; `start` is the tick of the first block.
    void ShowProgress(std::int64_t done, std::int64_t total, std::uint64_t start);
    void ShowFileStart(const std::string& source);
    void CancelBtnClick();

    // ---- Paths --------------------------------------------------------------------------------
    // Temporary folder + URLFile with its extension replaced by ".vli"; empty without one.
    std::string InstallInfoPath() const;
    // Temporary folder + "updater.exe"; empty without a temporary folder.
    static std::string UpdaterPath();

    // The server information read by the last check.
    TvlServer& Server() { return *server_; }
    bool CheckInProgress() const { return checkInProgress_; }

    // Controls, named as the form names them.
    QLabel* Image1 = nullptr;
    QLabel* lblDownloadFile = nullptr;
    QLabel* lblFileName = nullptr;
    QProgressBar* ProgressCurrentFile = nullptr;
    TellLabel* lblSource = nullptr;
    QLineEdit* lblFileStatus = nullptr;
    QFrame* Bevel1 = nullptr;
    QPushButton* CancelBtn = nullptr;
    QTimer* CheckTimer = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;  // Escape is the Cancel button; the wizard never closes itself
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void ProcessEvents();
    // An error that ends a check or the start-up housekeeping, shown as the application shows
    // its errors.
    void ReportError(const std::exception& error);
    void HideWizard();
    // Every file name, sub-folder and setup program of the server information stays inside the
    // folders it is meant for; an update that names anything else is refused with a log line.
    // No text of the server information that goes into a path or into the installation
    // information file holds a control character; refused with a log line otherwise.
    bool ServerTextsArePlain();
    bool ServerFilesAreSafe();
    // There is a private temporary folder to work in; a log line otherwise.
    static bool HasTempDir();
    std::string DownloadTarget(const TServerFile& file) const;
    std::string DestinationOf(const TServerFile& file) const;
    std::string BackupOf(const TServerFile& file) const;
    std::string SetupProgramPath() const;
    std::string SourceUrl(const TServerFile& file) const;
    bool AskRestart();
    bool WriteInstallInfo(const std::vector<std::string>& paths);
    bool HandOver(const std::vector<std::string>& lines, const char* launchLine, const char* mode);
    int FileCount() const;

    TtqVellum* component_;
    std::unique_ptr<TvlServer> server_;
    std::string appDir_;
    // The priority of the host's thread before its first check changed it: the programs the
    // engine starts run at it.
    std::optional<int> hostPriority_;
    bool tickBusy_ = false;
    bool checkInProgress_ = false;
    std::string currentFileName_;
    int currentFileNumber_ = 0;
};

// The process-wide installing flag: ShowProgress says "Installing" instead of "Downloading".
bool& InstallingFlag();

}  // namespace vellum
