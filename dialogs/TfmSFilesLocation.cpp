// The location page: update method, protocol, server path, port and login.
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "dialogs/DigitKeys.h"
#include "dialogs/TfmCFiles.h"
#include "dialogs/TfmSFiles.h"
#include "dialogs/TfmSFilesWidgets.h"
#include "model/Text.h"
#include "platform/Folders.h"

namespace vellum::dialogs {

namespace {

using gui::NewEdit;
using gui::NewLabel;

// Values of cbUpdateMethod_'s indices, in the order its three items are listed below;
// RedirectSelected compares against kRedirect, and the options page keeps its own kExternalSetup =
// 1, which must stay equal to the index here.
enum Method { kSelfUpgrade, kExternalSetup, kRedirect };
// Values of cbLocation1_'s indices, also used to index the ports table in ApplyProtocolRule; while
// redirecting, only the first two items are listed, so kFtp and kFile cannot be selected then.
enum Protocol { kHttp, kHttps, kFtp, kFile };

}  // namespace

// Builds the widgets and wires them up but applies no rule itself, so the enabled and visible
// states stay as created until a rule runs.
QWidget* TfmSFiles::BuildLocationPage()
{
    auto* page = new QWidget;
    page->setObjectName("psLocation");
    page->setFocusPolicy(Qt::StrongFocus);

    QLabel* label7 = NewLabel("Label7", "File Name:", page);
    fileNames_[0] = sfiles::NewBoldLabel("lblFName1", "", page);
    QLabel* label18 = NewLabel("Label18", "Update Method:", page);
    cbUpdateMethod_ =
        sfiles::NewList("cbUpdateMethod", {" Self Upgrade", " External Setup", " Redirect to URL"}, page);
    QLabel* label8 = NewLabel("Label8", "Update File Path:", page);
    cbLocation1_ = sfiles::NewList("cbLocation1", {}, page);
    QLabel* label19 = sfiles::NewBoldLabel("Label19", "//", page);
    tEdit3_ = NewEdit("tEdit3", page);
    speedButton2_ = sfiles::NewFolderButton("SpeedButton2", page);
    label10_ = NewLabel("Label10", "Port:", page);
    nEdit1_ = NewEdit("nEdit1", page);
    // Matches http, the first protocol; ApplyProtocolRule overwrites it on every protocol change.
    nEdit1_->setText("80");
    nEdit1_->setMaximumWidth(80);
    TakeDigitKeysOnly(nEdit1_);
    QLabel* label6 = NewLabel("Label6", "Login:", page);
    cbLogin_ = new QCheckBox("Required", page);
    cbLogin_->setObjectName("cbLogin");
    label12_ = NewLabel("Label12", "Username:", page);
    tEdit4_ = NewEdit("tEdit4", page);
    label11_ = NewLabel("Label11", "Password:", page);
    tEdit5_ = NewEdit("tEdit5", page);
    tEdit5_->setEchoMode(QLineEdit::Password);
    lblLocalFolder_ = NewLabel("lblLocalFolder", "Local Folder:", page);
    eLocalFolder_ = NewEdit("eLocalFolder", page);
    btnLocalFolder_ = sfiles::NewFolderButton("btnLocalFolder", page);
    btnLocalFolder_->setAccessibleName("Browse for the local folder");
    btnLocalFolder_->show();

    QGridLayout* grid = sfiles::NewPageGrid(page);
    grid->addWidget(label7, 0, 0);
    grid->addWidget(fileNames_[0], 0, 1, 1, 4);
    grid->addWidget(label18, 1, 0);
    grid->addWidget(cbUpdateMethod_, 1, 1, 1, 2);
    grid->addWidget(label8, 2, 0);
    QHBoxLayout* pathRow = sfiles::NewRow();
    pathRow->addWidget(cbLocation1_);
    pathRow->addWidget(label19);
    pathRow->addWidget(tEdit3_, 1);
    pathRow->addWidget(speedButton2_);
    grid->addLayout(pathRow, 2, 1, 1, 4);
    grid->addWidget(label10_, 3, 0);
    grid->addWidget(nEdit1_, 3, 1);
    grid->addWidget(label6, 4, 0);
    grid->addWidget(cbLogin_, 4, 1, 1, 4);
    grid->addWidget(label12_, 5, 0);
    grid->addWidget(tEdit4_, 5, 1, 1, 4);
    grid->addWidget(label11_, 6, 0);
    grid->addWidget(tEdit5_, 6, 1, 1, 4);
    grid->addWidget(lblLocalFolder_, 7, 0);
    QHBoxLayout* localRow = sfiles::NewRow();
    localRow->addWidget(eLocalFolder_, 1);
    localRow->addWidget(btnLocalFolder_);
    grid->addLayout(localRow, 7, 1, 1, 4);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(8, 1);

    // A method change refills the protocol list, and that in turn reruns the protocol, external
    // setup and local folder rules.
    connect(cbUpdateMethod_, &QComboBox::currentIndexChanged, this, &TfmSFiles::ApplyUpdateMethodRule);
    connect(cbLocation1_, &QComboBox::currentIndexChanged, this, &TfmSFiles::ApplyProtocolRule);
    connect(tEdit3_, &QLineEdit::textChanged, this, &TfmSFiles::ApplyPathRule);
    connect(cbLogin_, &QCheckBox::toggled, this, &TfmSFiles::ApplyLoginRule);
    connect(speedButton2_, &QPushButton::clicked, this, &TfmSFiles::BrowseServerFolder);
    connect(btnLocalFolder_, &QPushButton::clicked, this, &TfmSFiles::BrowseLocalFolder);
    return page;
}

bool TfmSFiles::RedirectSelected() const { return cbUpdateMethod_->currentIndex() == kRedirect; }

bool TfmSFiles::FileProtocolSelected() const { return cbLocation1_->currentIndex() == kFile; }

// Each method change resets the protocol to http, so the port and server path go back to their
// example values.
void TfmSFiles::ApplyUpdateMethodRule()
{
    const bool redirect = RedirectSelected();
    {
        // Blocked so that clear(), addItems() and setCurrentIndex() do not each fire
        // ApplyProtocolRule (clear() passes through index -1); the rule is run once, explicitly,
        // below.
        const QSignalBlocker quiet(cbLocation1_);
        cbLocation1_->clear();
        if (redirect)
            cbLocation1_->addItems({" http:", " https:"});
        else
            cbLocation1_->addItems({" http:", " https:", " ftp:", " file:"});
        cbLocation1_->setCurrentIndex(kHttp);
    }
    // These target directory controls on the files page are disabled for a redirection, because
    // AddClicked then appends rows with no target.
    for (QWidget* target : {static_cast<QWidget*>(label5_), static_cast<QWidget*>(label9_),
                            static_cast<QWidget*>(cbFiles1_), static_cast<QWidget*>(eFiles2_)})
        target->setEnabled(!redirect);
    ApplyProtocolRule();
    ApplyExternalSetupRule();
    ApplyLocalFolderRule();
}

void TfmSFiles::ApplyProtocolRule()
{
    // Indexed by Protocol: choosing " ftp:" (index 2) sets the port to "21". An empty list (index
    // -1) falls back to http's "80".
    static const char* const ports[] = {"80", "443", "21", "0"};
    const int protocol = cbLocation1_->currentIndex();
    const bool folder = protocol == kFile;
    nEdit1_->setText(ports[protocol < 0 ? kHttp : protocol]);
    // Any path typed before the protocol change is replaced by the example, and this setText also
    // runs ApplyPathRule.
    tEdit3_->setText(folder ? kExampleFolderPath : kExampleWebPath);
    // The files page's picker needs tEdit3_ to name an existing directory, so both browse buttons
    // show only for " file:".
    speedButton1_->setVisible(folder);
    speedButton2_->setVisible(folder);
    // " file:" has no port: its "0" stays in the field, but the field is hidden.
    nEdit1_->setVisible(!folder);
    label10_->setVisible(!folder);
    ApplyLocalFolderRule();
}

void TfmSFiles::ApplyPathRule()
{
    // Next is governed here only on the location page; on the files page it follows the list
    // (AddClicked, DeleteClicked).
    if (page_ == kLocation)
        btnNext_->setEnabled(!tEdit3_->text().trimmed().isEmpty());
    // With " file:", the local folder's placeholder mirrors the server path, so it is refreshed on
    // each edit.
    if (FileProtocolSelected())
        ApplyLocalFolderRule();
}

// The update's files on this computer, where they are signed from: for " file:" the server path
// is such a folder and is shown here; a redirection has no files.
void TfmSFiles::ApplyLocalFolderRule()
{
    // Returns while the local folder field has not been created yet.
    if (!eLocalFolder_)
        return;
    // The field can be edited only for a web or ftp server path with files to sign; with " file:"
    // the server path itself is that folder.
    const bool own = !FileProtocolSelected() && !RedirectSelected();
    for (QWidget* w : {static_cast<QWidget*>(lblLocalFolder_), static_cast<QWidget*>(eLocalFolder_),
                       static_cast<QWidget*>(btnLocalFolder_)})
        w->setEnabled(own);
    if (FileProtocolSelected())
        eLocalFolder_->setPlaceholderText(tEdit3_->text().trimmed());
    else
        eLocalFolder_->setPlaceholderText(RedirectSelected() ? QString() : QString("Where this update's files are on this computer"));
}

void TfmSFiles::BrowseLocalFolder()
{
    const std::string folder = BrowseForFolder("Select the folder that holds this update's files");
    // An empty result, as from a cancelled browse, leaves the field unchanged.
    if (!folder.empty())
        eLocalFolder_->setText(gui::Q(platform::AddTrailingSeparator(folder)));
}

void TfmSFiles::ApplyLoginRule()
{
    // Disabling the login fields keeps whatever text they hold.
    const bool on = cbLogin_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(label12_), static_cast<QWidget*>(tEdit4_),
                       static_cast<QWidget*>(label11_), static_cast<QWidget*>(tEdit5_)})
        w->setEnabled(on);
}

void TfmSFiles::BrowseServerFolder()
{
    const std::string folder = BrowseForFolder("Select the server directory where update files are stored");
    if (!folder.empty())
        tEdit3_->setText(gui::Q(platform::AddTrailingSeparator(folder)));
}

// Entering the update files page: the path, trimmed, ends with "/", whatever the protocol; a "\"
// typed by the user reads as "/", as everywhere in the system.
void TfmSFiles::EnterFilesPage()
{
    const std::string typed = tEdit3_->text().toStdString();
    std::string path = platform::ToNativeSeparators(TrimText(typed));
    if (path.empty() || path.back() != '/')
        path += '/';
    // Set only when the text changed, since setText emits textChanged and reruns ApplyPathRule;
    // the trailing "/" makes PickServerFile's substr leave a name with no leading separator.
    if (path != typed)
        tEdit3_->setText(gui::Q(path));
}

}  // namespace vellum::dialogs
