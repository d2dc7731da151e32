/*
 * A modal four-page wizard edits a server update file in a stacked widget; a header band's title
 * and description follow the current page. Load points the dialog at a server model and a target,
 * resets every page, and reads the target file into the model and pages when it exists. Next and
 * Back move page_, and Next is enabled or disabled by each page's own rule. On the options page
 * Next becomes Finish and accepts the dialog when Finish succeeds. ConnectPages relays page
 * signals to the other pages and to Next. Labels with help pass their bubble title through this
 * dialog's event filter.
 */
#include "dialogs/TfmSFiles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>

#include "dialogs/DialogPlacement.h"
#include "dialogs/HelpBubble.h"
#include "dialogs/SFilesLocationPage.h"
#include "dialogs/SFilesOptionsPage.h"
#include "dialogs/SFilesUpdateFilesPage.h"
#include "dialogs/SFilesVersionPage.h"
#include "dialogs/ServerHelpTexts.h"
#include "dialogs/TfmSFilesWidgets.h"
#include "model/TvlServer.h"
#include "platform/Prompter.h"

namespace vellum::dialogs {

namespace {

using gui::Q;

struct Header {
    const char* title;
    const char* description;
};

// SetHeader indexes this by the same page number as the stack, so the order follows the order the
// constructor adds the pages.
constexpr Header kHeaders[] = {
    {"Update File Location",
     "Provide the file path and login information required for Vellum to locate the update files required for the "
     "update methed specified."},
    {"Update Files", "List the update files required and their destination (target) directory."},
    {"Update Version", "Include version information for this update."},
    {"Update Options",
     "Provide additional information to advise Vellum on how to implement the update files, and any special "
     "parameters for restarting the application."},
};

// The title a label's bubble shows; the dialog sets it itself on entering the label.
constexpr const char* kHelpTitleProperty = "vellumServerHelpTitle";

// `title` and `description` receive the band's labels, which start empty for SetHeader to fill on
// every page change.
QWidget* NewHeaderBand(QWidget* parent, QLabel*& title, QLabel*& description)
{
    auto* header = new QWidget(parent);
    header->setObjectName("pnlHeader");
    header->setAutoFillBackground(true);
    QPalette white = header->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    header->setPalette(white);
    header->setMinimumHeight(57);

    title = sfiles::NewBoldLabel("Label1", "", header);
    description = gui::NewLabel("Label2", "", header);
    description->setWordWrap(true);
    QLabel* image = gui::NewLabel("Image1", "", header);
    image->setPixmap(parent->style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    image->setAlignment(Qt::AlignCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(description, 1);
    auto* layout = new QHBoxLayout(header);
    // In line with the captions below.
    layout->setContentsMargins(parent->style()->pixelMetric(QStyle::PM_LayoutLeftMargin), 6,
                               parent->style()->pixelMetric(QStyle::PM_LayoutRightMargin), 6);
    layout->addLayout(texts, 1);
    layout->addWidget(image, 0, Qt::AlignTop);
    return header;
}

}  // namespace

TfmSFiles::TfmSFiles(platform::Prompter& prompter, QWidget* parent) : QDialog(parent), prompter_(prompter)
{
    setObjectName("fmSFiles");
    setWindowTitle("Server File Setup");
    setModal(true);

    QWidget* header = NewHeaderBand(this, title_, description_);

    pageView_ = new QStackedWidget(this);
    pageView_->setObjectName("PageView");
    // The pages are created without a parent; adding them to the stack reparents them to it.
    location_ = new sfiles::LocationPage(prompter_);
    // The files page keeps a reference to the location page, so the location page must be created
    // first.
    files_ = new sfiles::UpdateFilesPage(*location_, prompter_);
    version_ = new sfiles::VersionPage;
    options_ = new sfiles::OptionsPage;
    for (QWidget* page : {static_cast<QWidget*>(location_), static_cast<QWidget*>(files_),
                          static_cast<QWidget*>(version_), static_cast<QWidget*>(options_)})
        pageView_->addWidget(page);

    QHBoxLayout* buttons = NewButtonRow();
    auto* line = new QFrame(this);
    line->setObjectName("Bevel1");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(pageView_, 1);
    layout->addWidget(line);
    layout->addLayout(buttons);

    // Must follow adding the pages: findChild searches the dialog's descendants, and the page
    // labels are descendants only once reparented.
    AttachLabelHelps();
    ConnectPages();
    setMinimumWidth(640);
    // Showing the first page and resetting here leaves a consistent dialog even before the first
    // Load.
    ShowPage(kLocation);
    Initialise();
}

// Back, Next and Cancel at the right, with the style's margins.
QHBoxLayout* TfmSFiles::NewButtonRow()
{
    backButton_ = new QPushButton("< &Back", this);
    backButton_->setObjectName("btnBack");
    nextButton_ = new QPushButton(kNextCaption, this);
    nextButton_->setObjectName("btnNext");
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("btnCancel");
    // Return goes Next (Finish on the last page) unless a button has the focus, which it then
    // presses; in the file field it adds the file.
    nextButton_->setDefault(true);

    QHBoxLayout* buttons = sfiles::NewRow();
    buttons->setContentsMargins(style()->pixelMetric(QStyle::PM_LayoutLeftMargin),
                                style()->pixelMetric(QStyle::PM_LayoutTopMargin),
                                style()->pixelMetric(QStyle::PM_LayoutRightMargin),
                                style()->pixelMetric(QStyle::PM_LayoutBottomMargin));
    buttons->addStretch(1);
    buttons->addWidget(backButton_);
    buttons->addWidget(nextButton_);
    buttons->addSpacing(12);
    buttons->addWidget(cancel);

    connect(nextButton_, &QPushButton::clicked, this, &TfmSFiles::NextClicked);
    connect(backButton_, &QPushButton::clicked, this, &TfmSFiles::BackClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return buttons;
}

void TfmSFiles::AttachLabelHelps()
{
    for (const help::server::LabelHelp& entry : help::server::kLabels) {
        auto* label = findChild<QLabel*>(entry.label);
        // Names in the help table with no label in this dialog are skipped.
        if (!label)
            continue;
        AttachLabelHelp(label, entry.text);
        // eventFilter uses this property to tell labels with help from every other watched object.
        label->setProperty(kHelpTitleProperty, QString(entry.title));
        // Installed after the bubble's own filter, so it sees the mouse enter first.
        label->installEventFilter(this);
    }
}

void TfmSFiles::ConnectPages()
{
    connect(location_, &sfiles::LocationPage::methodChanged, this, &TfmSFiles::ApplyMethodRule);
    connect(location_, &sfiles::LocationPage::protocolChanged, this,
            [this]() { files_->SetServerFolderBrowsable(location_->FileProtocol()); });
    connect(location_, &sfiles::LocationPage::pathChanged, this, &TfmSFiles::ApplyPathRule);
    // These two connections hold on every page: adding a file enables Next and emptying the list
    // disables it.
    connect(files_, &sfiles::UpdateFilesPage::fileAdded, this, [this]() { nextButton_->setEnabled(true); });
    connect(files_, &sfiles::UpdateFilesPage::emptied, this, [this]() { nextButton_->setEnabled(false); });
    connect(version_, &sfiles::VersionPage::versionChanged, this, &TfmSFiles::ApplyVersionRule);
}

bool TfmSFiles::Execute(vellum::TvlServer& server, const Target& target)
{
    Load(server, target);
    return exec() == QDialog::Accepted;
}

void TfmSFiles::Load(vellum::TvlServer& server, const Target& target)
{
    server_ = &server;
    target_ = target;
    const QString name = Q(target.fileName);
    location_->SetFileName(name);
    files_->SetFileName(name);
    version_->SetFileName(name);
    options_->SetFileName(name);

    ShowPage(kLocation);
    // Every opening starts on the location page with Back disabled, whatever page the previous
    // opening ended on.
    backButton_->setEnabled(false);
    nextButton_->setEnabled(true);
    // Resetting comes before LoadFile, so a missing or unreadable file leaves every page at its
    // defaults.
    Initialise();
    LoadFile();
    // Set after loading, so the target's local folder replaces whatever the file put on the
    // location page.
    location_->SetLocalFolder(Q(target.localFolder));
    location_->FocusFirst();
}

std::int64_t TfmSFiles::FileSizeOf(const std::string& path) { return sfiles::UpdateFilesPage::FileSizeOf(path); }

void TfmSFiles::SetClock(std::function<QDateTime()> clock) { version_->SetClock(std::move(clock)); }

void TfmSFiles::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        CentreOnScreen(this);
        ShowFocus(this);
    }
    QDialog::showEvent(event);
}

void TfmSFiles::Initialise()
{
    location_->Reset();
    files_->Reset();
    version_->Reset();
    options_->Reset();
    nextButton_->setText(kNextCaption);
}

std::string TfmSFiles::TargetPath() const
{
    const std::string& name = target_.fileName;
    // The name comes from the entry list and must stay a file inside the output folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return {};
    // Nothing is inserted between the folder and the name, so the folder must end in a separator,
    // e.g. "/srv/out/" + "a.inf".
    return target_.outputFolder + name;
}

void TfmSFiles::LoadFile()
{
    const std::string path = TargetPath();
    std::error_code error;
    // The error_code overload of exists does not throw, and an error counts as a missing file, so
    // nothing is loaded.
    if (path.empty() || !std::filesystem::exists(path, error))
        return;
    TvlServer& server = *server_;
    try {
        server.LoadFromFile(path);
    } catch (const std::exception& e) {
        // A failed load shows the exception text and leaves the pages as Initialise left them.
        prompter_.Message(platform::MsgKind::Error, "Vellum", e.what(), platform::MsgButtons::Ok);
        return;
    }
    location_->Load(server);
    version_->Load(server);
    files_->Load(server.ServerFiles);
    options_->Load(server);
}

void TfmSFiles::ShowPage(int page)
{
    // page_ must stay in step with the stack and header; the path and version rules read it to
    // decide whether they apply.
    page_ = page;
    pageView_->setCurrentIndex(page);
    SetHeader(page);
}

void TfmSFiles::SetHeader(int page)
{
    title_->setText(kHeaders[page].title);
    description_->setText(kHeaders[page].description);
}

// The method decides what the other pages take: a redirection lists addresses only, an
// external setup runs a program.
void TfmSFiles::ApplyMethodRule()
{
    files_->SetRedirect(location_->Redirect());
    options_->SetExternalSetup(location_->ExternalSetup());
}

void TfmSFiles::ApplyPathRule()
{
    // Path changes decide Next only on the location page; on any other page they are ignored.
    if (page_ == kLocation)
        nextButton_->setEnabled(location_->HasPath());
}

void TfmSFiles::ApplyVersionRule()
{
    if (page_ == kVersion)
        nextButton_->setEnabled(version_->HasVersion());
}

void TfmSFiles::NextClicked()
{
    // On the last page Next means Finish, and the dialog closes only when Finish succeeds.
    if (page_ == kOptions) {
        if (Finish())
            accept();
        return;
    }
    ShowPage(page_ + 1);
    backButton_->setEnabled(true);
    // page_ is already the new page here, so each case prepares the page just entered.
    switch (page_) {
    case kFiles:
        // Leaving the location page finishes its path with a separator before the files page uses
        // it.
        location_->EndPathWithSeparator();
        nextButton_->setEnabled(files_->RowCount() > 0);
        files_->FocusFirst();
        break;
    case kVersion:
        ApplyVersionRule();
        version_->FocusFirst();
        break;
    case kOptions:
        // The execute list is rebuilt on every arrival, so it follows files added or removed since
        // the last visit.
        options_->RebuildExecuteList(files_->FileNames());
        nextButton_->setText(kFinishCaption);
        options_->FocusFirst();
        break;
    default:
        break;
    }
}

void TfmSFiles::BackClicked()
{
    // The caption resets on any Back, because leaving the last page always leaves Finish.
    nextButton_->setText(kNextCaption);
    if (page_ > kLocation)
        ShowPage(page_ - 1);
    switch (page_) {
    case kLocation:
        backButton_->setEnabled(false);
        location_->FocusFirst();
        break;
    case kFiles:
        files_->FocusFirst();
        break;
    case kVersion:
        version_->FocusFirst();
        break;
    default:
        break;
    }
    // Next is enabled on every page reached by going back, whatever that page's own rule would
    // say.
    nextButton_->setEnabled(true);
}

// Entering a label with help chooses its title and, unlike the main window, leaves a bubble that
// is already showing alone; the bubble's own filter never sees this enter.
bool TfmSFiles::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter) {
        const QVariant title = watched->property(kHelpTitleProperty);
        // Only labels given the property in AttachLabelHelps have a valid value here; every other
        // Enter passes on to QDialog.
        if (title.isValid()) {
            SetHintTitle(title.toString());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vellum::dialogs
