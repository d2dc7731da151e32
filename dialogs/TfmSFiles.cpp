#include "dialogs/TfmSFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>

#include "dialogs/DialogPlacement.h"
#include "dialogs/HelpBubble.h"
#include "dialogs/ServerHelpTexts.h"
#include "dialogs/TfmSFilesWidgets.h"
#include "model/Scramble.h"
#include "model/TvlServer.h"
#include "platform/Prompter.h"

namespace vellum::dialogs {

namespace {

using gui::Q;

struct Header {
    const char* title;
    const char* description;
};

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

TfmSFiles::TfmSFiles(QWidget* parent) : QDialog(parent)
{
    setObjectName("fmSFiles");
    setWindowTitle("Server File Setup");
    setModal(true);

    QWidget* header = NewHeaderBand(this, label1_, label2_);

    pageView_ = new QStackedWidget(this);
    pageView_->setObjectName("PageView");
    pageView_->addWidget(BuildLocationPage());
    pageView_->addWidget(BuildFilesPage());
    pageView_->addWidget(BuildVersionPage());
    pageView_->addWidget(BuildOptionsPage());

    btnBack_ = new QPushButton("< &Back", this);
    btnBack_->setObjectName("btnBack");
    btnNext_ = new QPushButton(kNextCaption, this);
    btnNext_->setObjectName("btnNext");
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("btnCancel");
    // Return goes Next (Finish on the last page) unless a button has the focus, which it then
    // presses; in the file field it adds the file (eventFilter).
    btnNext_->setDefault(true);

    auto* line = new QFrame(this);
    line->setObjectName("Bevel1");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    QHBoxLayout* buttons = sfiles::NewRow();
    buttons->setContentsMargins(style()->pixelMetric(QStyle::PM_LayoutLeftMargin),
                                style()->pixelMetric(QStyle::PM_LayoutTopMargin),
                                style()->pixelMetric(QStyle::PM_LayoutRightMargin),
                                style()->pixelMetric(QStyle::PM_LayoutBottomMargin));
    buttons->addStretch(1);
    buttons->addWidget(btnBack_);
    buttons->addWidget(btnNext_);
    buttons->addSpacing(12);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(pageView_, 1);
    layout->addWidget(line);
    layout->addLayout(buttons);

    for (const help::server::LabelHelp& entry : help::server::kLabels) {
        auto* label = findChild<QLabel*>(entry.label);
        if (!label)
            continue;
        AttachLabelHelp(label, entry.text);
        label->setProperty(kHelpTitleProperty, QString(entry.title));
        // Installed after the bubble's own filter, so it sees the mouse enter first.
        label->installEventFilter(this);
    }

    connect(btnNext_, &QPushButton::clicked, this, &TfmSFiles::NextClicked);
    connect(btnBack_, &QPushButton::clicked, this, &TfmSFiles::BackClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    setMinimumWidth(640);
    ShowPage(kLocation);
    Initialise();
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
    for (QLabel* name : fileNames_)
        name->setText(Q(target.fileName));

    ShowPage(kLocation);
    btnBack_->setEnabled(false);
    btnNext_->setEnabled(true);
    Initialise();
    LoadFile();
    eLocalFolder_->setText(Q(target.localFolder));
    cbLocation1_->setFocus();
}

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
    loaded_ = false;
    loadedExeFile_.clear();
    ApplyUpdateMethodRule();
    tEdit3_->setText(kExampleWebPath);
    nEdit1_->setText("80");
    cbLogin_->setChecked(false);
    ApplyLoginRule();
    tEdit4_->clear();
    tEdit5_->clear();
    eLocalFolder_->clear();
    ResetFilesPage();
    eVersion1_->clear();
    eVersion2_->clear();
    eVersion3_->clear();
    ResetOptionsPage();
    speedButton1_->hide();
    speedButton2_->hide();
    btnNext_->setText(kNextCaption);
}

std::string TfmSFiles::TargetPath() const
{
    const std::string& name = target_.fileName;
    // The name comes from the entry list and must stay a file inside the output folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return {};
    return target_.outputFolder + name;
}

void TfmSFiles::LoadFile()
{
    const std::string path = TargetPath();
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error))
        return;
    TvlServer& server = *server_;
    try {
        server.LoadFromFile(path);
    } catch (const std::exception& e) {
        platform::CurrentPrompter().Message(platform::MsgKind::Error, "Vellum", e.what(), platform::MsgButtons::Ok);
        return;
    }
    loaded_ = true;

    {
        const QSignalBlocker quiet(cbUpdateMethod_);
        const int method = static_cast<int>(server.UpgradeMethod);
        cbUpdateMethod_->setCurrentIndex(method < cbUpdateMethod_->count() ? method : 0);
    }
    ApplyUpdateMethodRule();
    // A protocol the list does not offer (ftp: for a redirection) leaves the first one selected.
    const int protocol = cbLocation1_->findText(" " + Q(server.Protocol));
    if (protocol > 0) {
        const QSignalBlocker quiet(cbLocation1_);
        cbLocation1_->setCurrentIndex(protocol);
        ApplyProtocolRule();
    }
    tEdit3_->setText(Q(server.FilePath));
    nEdit1_->setText(QString::number(server.Port));

    cbLogin_->setChecked(server.Login);
    ApplyLoginRule();
    tEdit4_->setText(Q(server.UserID));
    tEdit5_->setText(Q(ScrambleText(server.Password)));

    eVersion1_->setText(Q(server.VersionDate));
    eVersion2_->setText(Q(server.VersionNumber));
    eVersion3_->setPlainText(Q(server.UpgradeMsg).replace("\r\n", "\n"));

    gridView1_->clear();
    for (int i = 0; i < server.ServerFiles.Count(); ++i) {
        const TServerFile& file = server.ServerFiles.Item(i);
        AppendRow(file.FileName, static_cast<int>(file.TargetDir), file.SubDir, file.FileSize);
    }
    ApplyListRule();

    eOptions3_->setText(Q(server.ExtractParams));
    const int misc = static_cast<int>(server.MiscFilesUpgrade);
    eOptions4_->setCurrentIndex(misc < eOptions4_->count() ? misc : 0);
    eOptions5_->setText(QString::number(server.ExitCode));
    cbCloseVL_->setChecked(server.CloseVellum);
    loadedExeFile_ = server.ExeFile;
}

void TfmSFiles::ShowPage(int page)
{
    page_ = page;
    pageView_->setCurrentIndex(page);
    SetHeader(page);
}

void TfmSFiles::SetHeader(int page)
{
    label1_->setText(kHeaders[page].title);
    label2_->setText(kHeaders[page].description);
}

void TfmSFiles::NextClicked()
{
    if (page_ == kOptions) {
        if (Finish())
            accept();
        return;
    }
    ShowPage(page_ + 1);
    btnBack_->setEnabled(true);
    switch (page_) {
    case kFiles:
        EnterFilesPage();
        btnNext_->setEnabled(gridView1_->topLevelItemCount() > 0);
        eFiles1_->setFocus();
        eFiles1_->selectAll();
        break;
    case kVersion:
        ApplyVersionRule();
        eVersion1_->setFocus();
        eVersion1_->selectAll();
        break;
    case kOptions:
        RebuildExecuteList();
        btnNext_->setText(kFinishCaption);
        // The first control that takes input, so that the focus shows.
        (eOptions2_->isEnabled() ? static_cast<QWidget*>(eOptions2_) : eOptions4_)->setFocus();
        break;
    default:
        break;
    }
}

void TfmSFiles::BackClicked()
{
    btnNext_->setText(kNextCaption);
    if (page_ > kLocation)
        ShowPage(page_ - 1);
    switch (page_) {
    case kLocation:
        btnBack_->setEnabled(false);
        cbLocation1_->setFocus();
        break;
    case kFiles:
        eFiles1_->setFocus();
        eFiles1_->selectAll();
        break;
    case kVersion:
        eVersion1_->setFocus();
        eVersion1_->selectAll();
        break;
    default:
        break;
    }
    btnNext_->setEnabled(true);
}

bool TfmSFiles::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == eFiles1_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && btnFilesAdd_->isEnabled()) {
            AddClicked();
            return true;
        }
    }
    if (watched == gridView1_->viewport() && event->type() == QEvent::Resize)
        FitFileColumns();
    // Entering a label with help chooses its title and, unlike the main window, leaves a bubble
    // that is already showing alone; the bubble's own filter never sees this enter.
    if (event->type() == QEvent::Enter) {
        const QVariant title = watched->property(kHelpTitleProperty);
        if (title.isValid()) {
            SetHintTitle(title.toString());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vellum::dialogs
