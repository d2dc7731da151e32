/*
 * Builds the update wizard's fixed-size dialog, drives the check schedule from one timer, and
 * shows the progress of each file during transfers and copies. The timer's first tick, 250 ms
 * after construction, reads back what a handed-over installation left behind (or the registry
 * state when nothing usable is there) and removes the temporary leftovers. It then switches the
 * timer to the schedule's interval. Later ticks call RunCheck when the schedule's minute and day
 * match, or once after the start delay. The user cannot close the dialog: Escape becomes Cancel,
 * which only sets a cancel request through the bridge.
 */
#include "engine/Wizard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "engine/Clock.h"
#include "engine/EngineRegistry.h"
#include "engine/Format.h"
#include "engine/Schedule.h"
#include "engine/TellLabel.h"
#include "engine/TtqVellum.h"
#include "engine/Utils.h"
#include "engine/WizardBridge.h"
#include "platform/Environment.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"
#include "updater/Recovery.h"

namespace vellum {
namespace {

// The interval also marks the first tick: OnCheckTimer tests for exactly this value to choose the
// start-up housekeeping path.
constexpr int kFirstTickInterval = 250;
constexpr int kScheduleTickInterval = 60000;

// The error_code overload turns a missing file or a failed removal into a silent no-op instead of
// an exception.
void RemoveIfPresent(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// A line of the installation information file without its line end.
bool ReadLine(std::istream& in, std::string& line)
{
    // At end of file or on a read error, getline fails and the caller's loop stops.
    if (!std::getline(in, line))
        return false;
    // Strips a CR left by CRLF line ends, so "Completed\r" compares equal to "Completed".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// Once the updater has taken the downloads of a handed-over update away, the sub-folders of the
// temporary folder they were put in go too (those that are empty).
void RemoveEmptyDownloadFolders(const std::string& infoPath)
{
    // A missing file opens in a failed state, so the loop runs zero times. Every line is passed
    // with the temporary folder, including the number and date lines at the top.
    const std::string temp = GetTempDir();
    std::ifstream in(infoPath, std::ios::binary);
    for (std::string line; ReadLine(in, line);)
        RemoveEmptyFoldersBelow(temp, line);
}

}  // namespace

// A function-local static: one bool for the whole process, created on first use and returned by
// reference so callers can set it.
bool& InstallingFlag()
{
    static bool installing = false;
    return installing;
}

TfmWizard::TfmWizard(TtqVellum* component) : QDialog(nullptr), component_(component)
{
    setObjectName(QStringLiteral("fmWizard"));
    setWindowTitle(QStringLiteral("Vellum"));
    // Only a title is shown, with no close or minimize buttons; closeEvent and reject close the
    // remaining ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(454, 180);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    Image1 = new QLabel(this);
    Image1->setGeometry(16, 24, 32, 32);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));

    // Placeholder text; ShowFileStart and ShowProgress replace it before the dialog shows anything
    // real.
    lblDownloadFile = new QLabel(QStringLiteral("File %s of %s"), this);
    lblDownloadFile->move(64, 16);
    lblDownloadFile->setMaximumWidth(377);
    lblDownloadFile->resize(lblDownloadFile->sizeHint().boundedTo(QSize(377, 100)));

    lblFileName = new QLabel(QStringLiteral("FileURL"), this);
    lblFileName->setGeometry(64, 36, 369, 13);
    lblFileName->setMaximumWidth(377);

    ProgressCurrentFile = new QProgressBar(this);
    ProgressCurrentFile->setGeometry(62, 56, 371, 18);
    ProgressCurrentFile->setTextVisible(false);
    ProgressCurrentFile->setFocusPolicy(Qt::StrongFocus);

    // A read-only, frameless line edit with a transparent background, so it looks like a label;
    // the event filter installed below moves focus away from it.
    lblFileStatus = new QLineEdit(QStringLiteral("FileSize"), this);
    lblFileStatus->setGeometry(64, 108, 369, 15);
    lblFileStatus->setMaximumWidth(377);
    lblFileStatus->setFrame(false);
    lblFileStatus->setReadOnly(true);
    lblFileStatus->setFocusPolicy(Qt::ClickFocus);  // not in the tab order
    lblFileStatus->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    lblFileStatus->installEventFilter(this);

    Bevel1 = new QFrame(this);
    Bevel1->setGeometry(0, 136, 480, 9);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setGeometry(356, 147, 75, 24);
    connect(CancelBtn, &QPushButton::clicked, this, &TfmWizard::CancelBtnClick);

    // Starts at kFirstTickInterval so that the first timeout is recognised as the start-up tick.
    CheckTimer = new QTimer(this);
    CheckTimer->setInterval(kFirstTickInterval);
    connect(CheckTimer, &QTimer::timeout, this, &TfmWizard::OnCheckTimer);

    // Must run last: it starts CheckTimer and creates server_ and lblSource, which later code
    // uses.
    FormCreate();
}

TfmWizard::~TfmWizard() = default;

void TfmWizard::FormCreate()
{
    server_ = std::make_unique<TvlServer>();
    lblSource = new TellLabel(this);
    lblSource->setGeometry(64, 80, 369, 13);
    lblSource->SetEllipseType(etPathEllipse);
    tickBusy_ = false;
    checkInProgress_ = false;
    appDir_ = platform::AppDir();
    currentFileName_.clear();
    currentFileNumber_ = 0;
    // With no primary screen the dialog keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    CheckTimer->start();
}

// ---- Timer and schedule ------------------------------------------------------------------------

void TfmWizard::OnCheckTimer()
{
    // Timeouts can arrive while a check runs, because ShowProgress processes events; tickBusy_
    // turns those into no-ops. An inactive component skips the tick but leaves the timer running.
    if (tickBusy_ || !component_->Active())
        return;
    tickBusy_ = true;
    const TvlSchedule schedule = component_->Schedule();
    // Start-up path. The timer is stopped first, so an exception below leaves it stopped for good.
    if (CheckTimer->interval() == kFirstTickInterval) {
        CheckTimer->stop();
        try {
            if (!ReadInstallInfo())
                ReadRegistryState(*component_);
        } catch (const std::exception& error) {
            ReportError(error);  // the rest of this tick's housekeeping stops
            tickBusy_ = false;
            return;
        }
        // Changes the interval away from kFirstTickInterval, so the next tick takes the schedule
        // path.
        SetTimerInterval();
        // Must come before the info file is removed, because it reads that file's lines.
        RemoveEmptyDownloadFolders(InstallInfoPath());
        RemoveIfPresent(UpdaterPath());
        RemoveIfPresent(appDir_ + "vl.log");
        RemoveIfPresent(InstallInfoPath());
        // schNone stops here, so no check ever runs. schStart gets one tick after AutoCheckDelay.
        if (schedule != TvlSchedule::schNone)
            CheckTimer->start();
        tickBusy_ = false;
        return;
    }
    if (schedule != TvlSchedule::schStart) {
        const QDateTime now = Now();
        // Minute and weekly schedules tick every 60 s and return early until the check minute
        // arrives. The weekly schedule also needs the check day; a miss leaves the timer running.
        if (!IsCheckMinute(component_->CheckTimeValue(), now) ||
            (schedule == TvlSchedule::schWeek && !IsCheckDay(static_cast<int>(component_->CheckDay()), now))) {
            tickBusy_ = false;
            return;
        }
    }
    // Stopped during RunCheck so no ticks pile up. It is restarted afterwards except for schStart,
    // which checks only once.
    CheckTimer->stop();
    if (schedule != TvlSchedule::schNone)
        RunCheck();
    if (schedule != TvlSchedule::schStart)
        CheckTimer->start();
    tickBusy_ = false;
}

void TfmWizard::SetTimerInterval()
{
    // Example: schStart with an AutoCheckDelay of 5000 gives one tick 5 s later; every other
    // schedule ticks every 60000 ms.
    CheckTimer->setInterval(component_->Schedule() != TvlSchedule::schStart ? kScheduleTickInterval
                                                                             : component_->AutoCheckDelay());
}

// ---- Read-back of a handed-over installation ---------------------------------------------------

bool TfmWizard::ReadInstallInfo()
{
    // Fires before anything is read, whether or not an info file exists.
    if (component_->OnCheckCompleted)
        component_->OnCheckCompleted(this);
    const std::string path = InstallInfoPath();
    // An updater stopped half-way through leaves its replacement to be finished or undone first.
    updater::RecoverInterruptedInstall(path);
    // No file returns false, and OnCheckTimer falls back to ReadRegistryState.
    if (!std::filesystem::exists(path))
        return false;
    std::ifstream in(path, std::ios::binary);
    // An open failure throws; OnCheckTimer reports it and abandons the housekeeping.
    if (!in)
        throw std::runtime_error("Cannot open file \"" + path + "\"");
    std::string number;
    std::string date;
    ReadLine(in, number);
    ReadLine(in, date);
    bool completed = false;
    // Any later line that is exactly "Completed" marks the installation finished; the
    // short-circuit keeps the flag true once it is set.
    for (std::string line; ReadLine(in, line);)
        completed = completed || line == "Completed";
    // Reaching end of file sets only eofbit and failbit; bad() separates a real read error from
    // that.
    if (in.bad())
        throw std::runtime_error("Error reading file \"" + path + "\"");
    in.close();
    // Raised once the file has been read, even when the number or date turns out empty.
    if (component_->OnCompleted)
        component_->OnCompleted(this);
    // An empty number or date counts as no usable file, so the caller reads the registry state
    // instead.
    if (number.empty() || date.empty())
        return false;
    ApplyInstalledVersion(completed, date, number);
    return true;
}

void TfmWizard::ApplyInstalledVersion(bool completed, const std::string& date, const std::string& number)
{
    // An unfinished installation is not recorded while the mPromptCancel message is shown; the
    // stored version stays as it was.
    if (!completed && component_->Shows(TvlShowMessage::mPromptCancel))
        return;
    WriteRegistryState(*component_, this, date, number);
    component_->SetVersionNumber(number);
    component_->SetVersionDate(date);
}

// ---- Progress display --------------------------------------------------------------------------

void TfmWizard::ShowProgress(std::int64_t done, std::int64_t total, std::uint64_t start)
{
    // The +1 ms keeps the divisor above zero. Example: 90000 ms since start gives 90001, so
    // elapsedMin is 1 and elapsedSec is (1.50002 − 1) × 60 → 30.
    const double elapsed = static_cast<double>(platform::TickCount() - start + 1);
    const auto elapsedMin = static_cast<std::int64_t>(elapsed / 60000);
    const auto elapsedSec = static_cast<std::int64_t>((elapsed / 60000 - static_cast<double>(elapsedMin)) * 60);
    // Before the first byte there is no rate, and an unknown total has no remaining time.
    const double rate = static_cast<double>(done) / elapsed;
    const double remaining = (rate > 0 && total > done) ? static_cast<double>(total - done) / rate : 0;
    const auto remainingMin = static_cast<std::int64_t>(remaining / 60000);
    const auto remainingSec =
        static_cast<std::int64_t>((remaining / 60000 - static_cast<double>(remainingMin)) * 60);

    // QProgressBar takes int, so totals and counts above INT32_MAX are clamped.
    ProgressCurrentFile->setMaximum(static_cast<int>(std::min<std::int64_t>(total, INT32_MAX)));
    ProgressCurrentFile->setValue(static_cast<int>(std::min<std::int64_t>(done, INT32_MAX)));
    const int index = InstallingFlag() ? msgInstallingFile : msgDownloadingFile;
    lblDownloadFile->setText(QString::fromStdString(
        FormatText(component_->Msg(index), {Arg(currentFileNumber_), Arg(FileCount())})));
    // Refits the label to its new text, within the 377-pixel maximum width set in the constructor.
    lblDownloadFile->adjustSize();
    lblFileStatus->setText(QString::fromStdString(FormatText(
        component_->Msg(msgFileStatus),
        {Arg(static_cast<long long>(elapsedMin)), Arg(static_cast<long long>(elapsedSec)),
         Arg(static_cast<long long>(remainingMin)), Arg(static_cast<long long>(remainingSec)),
         Arg(static_cast<double>(done) / 1024), Arg(static_cast<double>(total) / 1024)})));
    lblFileStatus->setCursorPosition(0);  // show the line from its start
    // A timeout delivered here meets tickBusy_ and does nothing.
    ProcessEvents();
}

void TfmWizard::ShowFileStart(const std::string& source)
{
    // Resets the bar to 0 of 100 until the first ShowProgress sets the real total.
    ProgressCurrentFile->setMaximum(100);
    ProgressCurrentFile->setValue(0);
    lblDownloadFile->setText(QString::fromStdString(component_->Msg(msgRetrieving)));
    lblDownloadFile->adjustSize();
    lblFileName->setText(QString::fromStdString(FormatText(component_->Msg(msgFileName), {Arg(currentFileName_)})));
    lblFileStatus->clear();
    // With HideFileLocation set, the source line is left empty.
    lblSource->setText(component_->HideFileLocation()
                           ? QString()
                           : QString::fromStdString(FormatText(component_->Msg(msgSource), {Arg(source)})));
    ProcessEvents();
}

void TfmWizard::CancelBtnClick()
{
    // Only sets a request: the transfer or copy that is running sees it when it next checks. With
    // nothing running, the copy's request is set and stays set until it is cleared.
    if (bridge::TransferRunning())
        bridge::RequestTransferCancel();
    else
        bridge::RequestCopyCancel();
}

void TfmWizard::ReportError(const std::exception& error)
{
    // A modal error box with an OK button only, under the component's caption message.
    platform::CurrentPrompter().Message(platform::MsgKind::Error, component_->Msg(msgCaption), error.what(),
                                        platform::MsgButtons::Ok);
}

void TfmWizard::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TfmWizard::HideWizard()
{
    if (isVisible())
        hide();
}

// The server's file count, narrowed to int for the message arguments.
int TfmWizard::FileCount() const { return static_cast<int>(server_->ServerFiles.Count()); }

bool TfmWizard::eventFilter(QObject* watched, QEvent* event)
{
    // The status line never holds a caret.
    if (watched == lblFileStatus && event->type() == QEvent::FocusIn)
        ProgressCurrentFile->setFocus();
    // Focus moves away, but the event is still passed on, not swallowed.
    return QDialog::eventFilter(watched, event);
}

void TfmWizard::reject()
{
    // Escape acts as Cancel only while Cancel is enabled; the dialog itself is never rejected or
    // closed here.
    if (CancelBtn->isEnabled())
        CancelBtn->click();
}

// Every close request is refused; the dialog leaves the screen only through hide().
void TfmWizard::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace vellum
