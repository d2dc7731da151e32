// The job's timer and schedule, the read-back of a handed-over installation, its view and the
// texts the view shows.
#include "engine/UpdateJob.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "engine/EngineRegistry.h"
#include "engine/FailedInstall.h"
#include "engine/Format.h"
#include "engine/InstallPlan.h"
#include "engine/Schedule.h"
#include "engine/UpdateJobOwner.h"
#include "utils/Utils.h"
#include "platform/Environment.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"
#include "updater/InstallInfo.h"
#include "updater/InstallLock.h"
#include "updater/Recovery.h"
#include "updater/Report.h"

namespace vellum {
namespace {

// OnCheckTimer recognises the start-up tick by this interval. Since the auto-check delay is at
// least 1000 ms and schedules tick every 60000 ms, no later interval equals it.
constexpr std::chrono::milliseconds kFirstTickInterval{250};
constexpr std::chrono::milliseconds kScheduleTickInterval{60000};
// Progress is shown about ten times a second: often enough to look smooth and to answer the
// Cancel button at once, seldom enough to cost nothing next to the transfer.
constexpr std::chrono::milliseconds kProgressInterval{100};

// A missing file or a failed removal is ignored.
void RemoveIfPresent(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// The files of a handed-over installation that lie in the temporary folder (the downloads and
// the version record; the updater deletes them only after a replacement that committed, never
// after a setup program), then the sub-folders they were put in, those that are empty.
void RemoveDownloadsOf(const std::string& infoPath)
{
    const std::string temp = GetTempDir();
    updater::InstallInfo info;
    std::string error;
    // An unreadable info file removes nothing.
    if (!updater::ReadInstallInfo(infoPath, info, error))
        return;
    for (const std::string& line : info.lines) {
        // A line is deleted only if it is longer than the temp path, starts with it, passes
        // IsContainedPath for the rest and is not the info file itself, which the caller removes
        // later.
        if (line.size() <= temp.size() || line.compare(0, temp.size(), temp) != 0 ||
            !IsContainedPath(line.substr(temp.size())) || line == infoPath)
            continue;
        struct stat st {};
        // lstat makes a symbolic link lose the link, not its target, and folders are never
        // unlinked.
        if (::lstat(line.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            ::unlink(line.c_str());
        RemoveEmptyFoldersBelow(temp, line);
    }
}

// What a write through a temporary file leaves when the program is killed half-way:
// ".<name>.XXXXXX" beside <name> (see platform::WriteFileAtomically).
void RemoveInterruptedWrites(const std::string& folder, const std::vector<std::string>& names)
{
    std::error_code ec;
    // An unreadable folder sets ec and yields no entries, so nothing is removed.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        for (const std::string& of : names) {
            const std::string prefix = "." + of + ".";
            // Only the length and prefix are checked. E.g. for "vl.id" the name ".vl.id.Ab12Cd" (7
            // + 6 characters) is removed, while ".vl.id.old" is not.
            if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
                std::error_code ignored;
                std::filesystem::remove(entry.path(), ignored);
            }
        }
    }
}

// Strips trailing CR/LF and turns each CRLF pair into a space, e.g. "a\r\nb\n" becomes "a b". A
// lone LF inside the text stays.
std::string OneLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.replace(at, 2, " ");
    return text;
}

}  // namespace

// The first tick uses the short start-up interval and runs; appDir_ is read once, here.
UpdateJob::UpdateJob(UpdateJobOwner& component)
    : component_(component),
      ticks_{kFirstTickInterval, true},
      server_(std::make_unique<TvlServer>()),
      appDir_(platform::AppDir())
{
}

UpdateJob::~UpdateJob() = default;

platform::Prompter& UpdateJob::Prompter() const { return component_.Prompter(); }

// ---- Timer and schedule ------------------------------------------------------------------------

void UpdateJob::OnCheckTimer()
{
    // A tick arriving while one is handled is dropped, for example one delivered through
    // ProcessEvents during a check.
    if (tickBusy_)
        return;
    // This runs before tickBusy_ is set. From then on FollowComponent leaves settings_ alone, so
    // the whole tick works with one snapshot.
    FollowComponent();
    if (!settings_.active)
        return;
    tickBusy_ = true;
    const TvlSchedule schedule = settings_.schedule;
    if (ticks_.interval == kFirstTickInterval) {
        StopTicks();
        try {
            // With no usable read-back, the component takes its stored version instead.
            if (!ReadInstallInfo())
                component_.AdoptStoredVersion();
        } catch (const std::exception& error) {
            // A present but unreadable install info ends up here. The cleanup is skipped and the
            // ticks stay stopped, with the start-up interval unchanged.
            ReportError(error);  // the rest of this tick's housekeeping stops
            tickBusy_ = false;
            return;
        }
        SetTimerInterval();
        // The report is taken into readBack_ during the cleanup, so TellHandedOverInstall must run
        // after it. The old log is removed before it may write a new one.
        const bool cleaned = RemoveHandedOverFiles();
        if (cleaned)
            RemoveIfPresent(UpdaterPath());
        RemoveIfPresent(appDir_ + "vl.log");
        if (cleaned)
            TellHandedOverInstall();
        // With schNone no further ticks start. With schStart the next tick comes after the
        // auto-check delay and checks once.
        if (schedule != TvlSchedule::schNone)
            StartTicks();
        tickBusy_ = false;
        return;
    }
    // Daily and weekly schedules check only on the tick in the check minute, and weekly ones only
    // on the check day as well.
    if (schedule != TvlSchedule::schStart) {
        const std::tm now = LocalCalendar(component_.Now());
        if (!IsCheckMinute(component_.CheckTimeValue(), now) ||
            (schedule == TvlSchedule::schWeek && !IsCheckDay(static_cast<int>(settings_.checkDay), now))) {
            tickBusy_ = false;
            return;
        }
    }
    StopTicks();
    if (schedule != TvlSchedule::schNone)
        RunCheck();
    // schStart never restarts its ticks, so it checks once per start.
    if (schedule != TvlSchedule::schStart)
        StartTicks();
    tickBusy_ = false;
}

void UpdateJob::SetTimerInterval()
{
    // E.g. schStart with a delay of 2000 checks 2 s after start-up; daily and weekly schedules
    // tick every minute.
    SetTickInterval(settings_.schedule != TvlSchedule::schStart
                        ? kScheduleTickInterval
                        : std::chrono::milliseconds(settings_.autoCheckDelay));
}

void UpdateJob::SetTickInterval(std::chrono::milliseconds interval)
{
    // Each change of ticks_ is passed to the host's ticksChanged when set. Without it, only the
    // job's own record changes.
    ticks_.interval = interval;
    if (component_.Host().ticksChanged)
        component_.Host().ticksChanged(ticks_);
}

void UpdateJob::StartTicks()
{
    ticks_.running = true;
    if (component_.Host().ticksChanged)
        component_.Host().ticksChanged(ticks_);
}

void UpdateJob::StopTicks()
{
    ticks_.running = false;
    if (component_.Host().ticksChanged)
        component_.Host().ticksChanged(ticks_);
}

// ---- Read-back of a handed-over installation ---------------------------------------------------

void UpdateJob::FollowComponent()
{
    // This keeps settings fixed while a check or tick runs, so a property changed mid-check
    // reaches only the next one.
    if (!checkInProgress_ && !tickBusy_)
        settings_ = component_.Settings();
}

bool UpdateJob::ReadInstallInfo()
{
    FollowComponent();
    component_.CheckCompleted(Sender());
    const std::string path = InstallInfoPath();
    // Clearing it means a missing file leaves found false, and TellHandedOverInstall then reports
    // nothing.
    readBack_ = {};
    // An updater stopped half-way through leaves its replacement to be finished or undone first.
    updater::RecoverInterruptedInstall(path);
    if (!std::filesystem::exists(path))
        return false;
    updater::InstallInfo info;
    std::string error;
    if (!updater::ReadInstallInfo(path, info, error))
        throw std::runtime_error("Cannot open file \"" + path + "\"");
    const bool completed = updater::HasCompleted(info.lines);
    const std::string& number = info.versionNumber;
    const std::string& date = info.versionDate;
    readBack_.found = true;
    readBack_.completed = completed;
    readBack_.number = number;
    readBack_.date = date;
    // OnCompleted fires whenever an info file was read, whether or not its installation completed.
    component_.InstallCompleted(Sender());
    // An update may be published with its version number or its date only.
    if (number.empty() && date.empty())
        return false;
    ApplyInstalledVersion(completed, date, number);
    return true;
}

void UpdateJob::ApplyInstalledVersion(bool completed, const std::string& date, const std::string& number)
{
    FollowComponent();
    // An unfinished installation stores nothing while mPromptCancel is shown. With that message
    // off, its version is stored anyway.
    if (!completed && settings_.Shows(TvlShowMessage::mPromptCancel))
        return;
    component_.InstallVersion(Sender(), date, number);
}

bool UpdateJob::RemoveHandedOverFiles()
{
    const std::string info = InstallInfoPath();
    // An empty path counts as not cleaned, so the updater is kept and nothing is told.
    if (info.empty())
        return false;
    updater::InstallLock lock;
    std::string error;
    // The lock is needed only when the file exists. If it cannot be held within 5 s, everything is
    // left for a later start.
    if (std::filesystem::exists(info) && !lock.Acquire(info, std::chrono::seconds(5), error))
        return false;
    // The report is taken before any files are removed.
    if (auto report = updater::TakeReport(info))
        readBack_.report = OneLine(*report);
    RemoveDownloadsOf(info);
    RemoveIfPresent(info);
    const std::string name = std::filesystem::path(info).filename().string();
    // Leftover temp files from interrupted writes of the info, its journal, its report and the
    // updater are removed.
    RemoveInterruptedWrites(GetTempDir(), {name, name + ".journal", name + ".report", "updater.exe"});
    return true;
}

void UpdateJob::TellHandedOverInstall()
{
    if (!readBack_.found)
        return;
    if (readBack_.completed) {
        component_.ForgetFailedInstall();
        return;
    }
    // The number is preferred, and the date is used when an update gave no number.
    const std::string version = readBack_.number.empty() ? readBack_.date : readBack_.number;
    log_ = EngineLog(appDir_ + "vl.log", settings_.logFile);
    Log("The installation of version " + version + " did not complete: " +
        (readBack_.report.empty() ? std::string("the updater did not finish it.") : readBack_.report));
    component_.RememberFailedInstall(readBack_.number, readBack_.date, component_.Now());
}

// ---- What the view shows -----------------------------------------------------------------------

std::string UpdateJob::ProgressHeading() const
{
    const int index = installing_ ? msgInstallingFile : msgDownloadingFile;
    // The format gets the current file's number, then the count of server files.
    return FormatText(settings_.Msg(index), {Arg(currentFileNumber_), Arg(FileCount())});
}

std::string UpdateJob::ProgressStatus(std::int64_t done, std::int64_t total, std::uint64_t start) const
{
    // Times are in milliseconds; the extra 1 keeps the division defined at the very start. E.g.
    // 1000 of 3000 bytes after about 10000 ms gives a rate of 0.1 bytes/ms, 20000 ms remaining,
    // and so "0 min 20 s".
    const double elapsed = static_cast<double>(platform::TickCount() - start + 1);
    const auto elapsedMin = static_cast<std::int64_t>(elapsed / 60000);
    const auto elapsedSec = static_cast<std::int64_t>((elapsed / 60000 - static_cast<double>(elapsedMin)) * 60);
    // Before the first byte there is no rate, and an unknown total has no remaining time.
    const double rate = static_cast<double>(done) / elapsed;
    const double remaining = (rate > 0 && total > done) ? static_cast<double>(total - done) / rate : 0;
    const auto remainingMin = static_cast<std::int64_t>(remaining / 60000);
    const auto remainingSec =
        static_cast<std::int64_t>((remaining / 60000 - static_cast<double>(remainingMin)) * 60);
    return FormatText(settings_.Msg(msgFileStatus),
                      {Arg(static_cast<long long>(elapsedMin)), Arg(static_cast<long long>(elapsedSec)),
                       Arg(static_cast<long long>(remainingMin)), Arg(static_cast<long long>(remainingSec)),
                       Arg(static_cast<double>(done) / 1024), Arg(static_cast<double>(total) / 1024)});
}

std::string UpdateJob::RetrievingText() const { return settings_.Msg(msgRetrieving); }

std::string UpdateJob::FileNameText() const { return FormatText(settings_.Msg(msgFileName), {Arg(currentFileName_)}); }

std::string UpdateJob::SourceText(const std::string& source) const
{
    // With hideFileLocation set the source line is empty.
    return settings_.hideFileLocation ? std::string() : FormatText(settings_.Msg(msgSource), {Arg(source)});
}

int UpdateJob::FileCount() const { return static_cast<int>(server_->ServerFiles.Count()); }

// ---- The view ----------------------------------------------------------------------------------

UpdateView* UpdateJob::View()
{
    FollowComponent();
    // The view is made on first need and never in hidden mode.
    if (!view_ && settings_.runMode != TvlRunMode::rmHide)
        view_ = component_.MakeView(*this);
    return view_.get();
}

// In hidden mode no view is created; any view made earlier is still returned.
UpdateView* UpdateJob::Sender() { return settings_.runMode != TvlRunMode::rmHide ? View() : view_.get(); }

void UpdateJob::ShowJob()
{
    if (settings_.runMode == TvlRunMode::rmHide)
        return;
    if (UpdateView* view = View())
        view->ShowView();
}

void UpdateJob::HideJob()
{
    if (view_ && view_->ViewVisible())
        view_->HideView();
}

void UpdateJob::ShowProgress(std::int64_t done, std::int64_t total, std::uint64_t start)
{
    // Negative counts are stored as 0.
    lastDone_ = static_cast<std::uint64_t>(std::max<std::int64_t>(done, 0));
    if (progressShown_ && progressShownAt_ && progress_.done == done && progress_.total == total)
        return;  // the view shows it already
    const bool whole = total > 0 && done >= total;
    progress_ = {done, total, start};
    progressShown_ = false;
    const auto now = std::chrono::steady_clock::now();
    // At most one view update is made per 100 ms unless the file is whole. A skipped value stays
    // in progress_ with progressShown_ false, for EndProgress to show. E.g. calls at 0, 40 and 90
    // ms show only the first.
    if (!whole && progressShownAt_ && now - *progressShownAt_ < kProgressInterval)
        return;
    progressShownAt_ = now;
    progressShown_ = true;
    if (view_)
        view_->ShowProgress(done, total, start);
    ProcessEvents();
}

void UpdateJob::BeginProgress()
{
    progress_ = {};
    // True means nothing is held, and clearing progressShownAt_ lets the next update show at once.
    progressShown_ = true;
    progressShownAt_.reset();
}

void UpdateJob::ShowHeldProgress()
{
    // Nothing is held back, so the view already shows the latest values.
    if (progressShown_)
        return;
    progressShownAt_ = std::chrono::steady_clock::now();
    progressShown_ = true;
    if (view_)
        view_->ShowProgress(progress_.done, progress_.total, progress_.start);
}

void UpdateJob::EndProgress()
{
    if (progressShown_)
        return;
    ShowHeldProgress();
    ProcessEvents();
}

void UpdateJob::ShowFileStart(const std::string& source)
{
    if (view_)
        view_->ShowFileStart(source);
    ProcessEvents();
}

void UpdateJob::ProcessEvents()
{
    // Without a host loop, progress and file starts reach the view without events being processed.
    if (component_.Host().processEvents)
        component_.Host().processEvents();
}

void UpdateJob::ReportError(const std::exception& error)
{
    Prompter().Message(platform::MsgKind::Error, settings_.Msg(msgCaption), error.what(),
                       platform::MsgButtons::Ok);
}

}  // namespace vellum
