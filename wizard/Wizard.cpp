/*
 * Builds the fixed-size dialog that serves as an update job's view. It reads its heading, file
 * name, source and status texts from the job on each ShowFileStart and ShowProgress call. The
 * Cancel button and Escape both lead to the job's RequestCancel, and requests to close the window
 * are ignored. UseWizard gives a component the Qt event loop, a factory that makes one dialog per
 * job, and a source for the host window's title.
 */
#include "wizard/Wizard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>

#include <algorithm>

#include "wizard/TellLabel.h"
#include "engine/TtqVellum.h"
#include "engine/UpdateJob.h"
#include "qthost/QtEngineHost.h"

namespace vellum {

TfmWizard::TfmWizard(UpdateJob& job) : QDialog(nullptr), job_(job)
{
    setObjectName(QStringLiteral("fmWizard"));
    setWindowTitle(QStringLiteral("Vellum"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(454, 180);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    Image1 = new QLabel(this);
    Image1->setGeometry(16, 24, 32, 32);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));

    lblDownloadFile = new QLabel(QStringLiteral("File %s of %s"), this);
    lblDownloadFile->move(64, 16);
    lblDownloadFile->setMaximumWidth(377);
    // The label is sized to its text but kept within 377 by 100 pixels. ShowProgress and
    // ShowFileStart re-fit it with adjustSize after each new heading.
    lblDownloadFile->resize(lblDownloadFile->sizeHint().boundedTo(QSize(377, 100)));

    lblFileName = new QLabel(QStringLiteral("FileURL"), this);
    lblFileName->setGeometry(64, 36, 369, 13);
    lblFileName->setMaximumWidth(377);

    ProgressCurrentFile = new QProgressBar(this);
    ProgressCurrentFile->setGeometry(62, 56, 371, 18);
    ProgressCurrentFile->setTextVisible(false);
    ProgressCurrentFile->setFocusPolicy(Qt::StrongFocus);

    lblFileStatus = new QLineEdit(QStringLiteral("FileSize"), this);
    lblFileStatus->setGeometry(64, 108, 369, 15);
    lblFileStatus->setMaximumWidth(377);
    lblFileStatus->setFrame(false);
    lblFileStatus->setReadOnly(true);
    lblFileStatus->setFocusPolicy(Qt::ClickFocus);  // not in the tab order
    lblFileStatus->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // The filter lets eventFilter move focus away whenever the status line gains it by a click.
    lblFileStatus->installEventFilter(this);

    Bevel1 = new QFrame(this);
    Bevel1->setGeometry(0, 136, 480, 9);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setGeometry(356, 147, 75, 24);
    connect(CancelBtn, &QPushButton::clicked, this, &TfmWizard::CancelBtnClick);

    lblSource = new TellLabel(this);
    lblSource->setGeometry(64, 80, 369, 13);
    lblSource->SetEllipseType(etPathEllipse);
    // Centres the dialog on the primary screen's available area; with no primary screen it stays
    // where Qt places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfmWizard::~TfmWizard() = default;

void TfmWizard::ApplyCheckSettings(bool stayOnTop, bool cancelEnabled)
{
    // Changing a window flag hides a shown widget, so the flag is changed only when it differs.
    if (stayOnTop != windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop);
    CancelBtn->setEnabled(cancelEnabled);
}

void TfmWizard::SetCancelCaption(const std::string& caption) { CancelBtn->setText(QString::fromStdString(caption)); }

void TfmWizard::ShowProgress(std::int64_t done, std::int64_t total, std::uint64_t start)
{
    // QProgressBar holds int values, so both counts are clamped to INT32_MAX before they are set.
    ProgressCurrentFile->setMaximum(static_cast<int>(std::min<std::int64_t>(total, INT32_MAX)));
    ProgressCurrentFile->setValue(static_cast<int>(std::min<std::int64_t>(done, INT32_MAX)));
    lblDownloadFile->setText(QString::fromStdString(job_.ProgressHeading()));
    lblDownloadFile->adjustSize();
    lblFileStatus->setText(QString::fromStdString(job_.ProgressStatus(done, total, start)));
    lblFileStatus->setCursorPosition(0);  // show the line from its start
}

void TfmWizard::ShowFileStart(const std::string& source)
{
    // The bar shows 0 of 100 until the first ShowProgress call sets the real total.
    ProgressCurrentFile->setMaximum(100);
    ProgressCurrentFile->setValue(0);
    lblDownloadFile->setText(QString::fromStdString(job_.RetrievingText()));
    lblDownloadFile->adjustSize();
    lblFileName->setText(QString::fromStdString(job_.FileNameText()));
    lblFileStatus->clear();
    lblSource->setText(QString::fromStdString(job_.SourceText(source)));
}

void TfmWizard::ResetProgress() { ProgressCurrentFile->setValue(0); }

bool TfmWizard::OpenAddress(const std::string& address)
{
    return QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(address)));
}

void TfmWizard::CancelBtnClick() { job_.RequestCancel(); }

bool TfmWizard::eventFilter(QObject* watched, QEvent* event)
{
    // The status line never holds a caret.
    if (watched == lblFileStatus && event->type() == QEvent::FocusIn)
        ProgressCurrentFile->setFocus();
    return QDialog::eventFilter(watched, event);
}

void TfmWizard::reject()
{
    // Escape does nothing while Cancel is disabled. Otherwise it acts as a click on Cancel, which
    // reaches CancelBtnClick, and the dialog stays open.
    if (CancelBtn->isEnabled())
        CancelBtn->click();
}

// The dialog stays open when the frame or system menu asks to close it; it is hidden only through
// HideView.
void TfmWizard::closeEvent(QCloseEvent* event) { event->ignore(); }

// ---- The component's side ----------------------------------------------------------------------

namespace {

// The wizard itself is skipped so that its own title is never reported as the host's.
std::string HostWindowTitle(const TtqVellum& component, const QPointer<QWidget>& owner)
{
    if (owner)
        return owner->window()->windowTitle().toStdString();
    const QWidget* wizard = ExistingWizardOf(component);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != wizard && !top->windowTitle().isEmpty() && top->isVisible())
            return top->windowTitle().toStdString();
    }
    return QApplication::applicationDisplayName().toStdString();
}

}  // namespace

void UseWizard(TtqVellum& component, QWidget* owner)
{
    UseQtEventLoop(component);
    component.SetViewFactory([](UpdateJob& job) { return std::make_unique<TfmWizard>(job); });
    // Holding owner as a QPointer makes the title source fall back once the owner widget is
    // destroyed. The component is captured by reference, so it must outlive the source.
    component.SetHostTitleSource([&component, watched = QPointer<QWidget>(owner)] {
        return HostWindowTitle(component, watched);
    });
}

// dynamic_cast gives nullptr when the job has no view or its view is not a TfmWizard.
TfmWizard* WizardOf(TtqVellum& component) { return dynamic_cast<TfmWizard*>(component.Job().View()); }

TfmWizard* ExistingWizardOf(const TtqVellum& component)
{
    return dynamic_cast<TfmWizard*>(component.Job().ExistingView());
}

}  // namespace vellum
