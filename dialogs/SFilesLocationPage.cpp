/*
 * Builds the location page of the server file dialog and keeps its controls consistent with each
 * other. The method decides which protocols are offered. The protocol decides the default port,
 * the example path, and whether the folder button or the port field shows. Both decide whether the
 * local folder row is used. Each Apply rule runs the next rule in that chain directly and emits a
 * signal for the dialog, while signal blockers stop the lists from firing the rules again as they
 * are refilled. Load and Reset set the path, port and login after running the rules, because the
 * rules overwrite those fields.
 */
#include "dialogs/SFilesLocationPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/DigitKeys.h"
#include "dialogs/TfmCFiles.h"
#include "dialogs/TfmSFiles.h"
#include "dialogs/TfmSFilesWidgets.h"
#include "model/Scramble.h"
#include "model/Text.h"
#include "model/TvlServer.h"
#include "platform/Folders.h"

namespace vellum::dialogs::sfiles {

namespace {

using gui::NewEdit;
using gui::NewLabel;
using gui::Q;

// These are the method list's item indexes in order. Load and Fill convert between them and
// TvlUpgradeMethod by plain casts, so the list's order stands for that enum's values.
enum Method { kSelfUpgrade, kExternalSetup, kRedirect };
// These are indexes into the full protocol list, and ApplyProtocolRule also uses them to index its
// port table. A redirection offers only http: and https:, so kFtp and kFile never match then.
enum Protocol { kHttp, kHttps, kFtp, kFile };

}  // namespace

LocationPage::LocationPage(platform::Prompter& prompter, QWidget* parent) : QWidget(parent), prompter_(prompter)
{
    setObjectName("psLocation");
    setFocusPolicy(Qt::StrongFocus);
    CreateControls();
    LayOut();
    Connect();
}

void LocationPage::CreateControls()
{
    fileName_ = NewBoldLabel("lblFName1", "", this);
    methodList_ = NewList("cbUpdateMethod", {" Self Upgrade", " External Setup", " Redirect to URL"}, this);
    // The list stays empty until ApplyMethodRule fills it, which first happens in Reset or Load.
    protocolList_ = NewList("cbLocation1", {}, this);
    pathEdit_ = NewEdit("tEdit3", this);
    pathBrowse_ = NewFolderButton("SpeedButton2", this);
    portLabel_ = NewLabel("Label10", "Port:", this);
    portEdit_ = NewEdit("nEdit1", this);
    // 80 matches the port that ApplyProtocolRule gives http:, the protocol selected after every
    // method change.
    portEdit_->setText("80");
    portEdit_->setMaximumWidth(80);
    TakeDigitKeysOnly(portEdit_);
    loginBox_ = new QCheckBox("Required", this);
    loginBox_->setObjectName("cbLogin");
    userLabel_ = NewLabel("Label12", "Username:", this);
    userEdit_ = NewEdit("tEdit4", this);
    passwordLabel_ = NewLabel("Label11", "Password:", this);
    passwordEdit_ = NewEdit("tEdit5", this);
    passwordEdit_->setEchoMode(QLineEdit::Password);
    localFolderLabel_ = NewLabel("lblLocalFolder", "Local Folder:", this);
    localFolderEdit_ = NewEdit("eLocalFolder", this);
    localFolderBrowse_ = NewFolderButton("btnLocalFolder", this);
    localFolderBrowse_->setAccessibleName("Browse for the local folder");
    localFolderBrowse_->show();
}

// File name, method, then protocol, path and port.
void LocationPage::AddPathRows(QGridLayout* grid)
{
    grid->addWidget(NewLabel("Label7", "File Name:", this), 0, 0);
    grid->addWidget(fileName_, 0, 1, 1, 4);
    grid->addWidget(NewLabel("Label18", "Update Method:", this), 1, 0);
    grid->addWidget(methodList_, 1, 1, 1, 2);
    grid->addWidget(NewLabel("Label8", "Update File Path:", this), 2, 0);
    QHBoxLayout* pathRow = NewRow();
    pathRow->addWidget(protocolList_);
    pathRow->addWidget(NewBoldLabel("Label19", "//", this));
    pathRow->addWidget(pathEdit_, 1);
    pathRow->addWidget(pathBrowse_);
    grid->addLayout(pathRow, 2, 1, 1, 4);
    grid->addWidget(portLabel_, 3, 0);
    grid->addWidget(portEdit_, 3, 1);
}

// Login, then the local folder.
void LocationPage::AddLoginRows(QGridLayout* grid)
{
    grid->addWidget(NewLabel("Label6", "Login:", this), 4, 0);
    grid->addWidget(loginBox_, 4, 1, 1, 4);
    grid->addWidget(userLabel_, 5, 0);
    grid->addWidget(userEdit_, 5, 1, 1, 4);
    grid->addWidget(passwordLabel_, 6, 0);
    grid->addWidget(passwordEdit_, 6, 1, 1, 4);
    grid->addWidget(localFolderLabel_, 7, 0);
    QHBoxLayout* localRow = NewRow();
    localRow->addWidget(localFolderEdit_, 1);
    localRow->addWidget(localFolderBrowse_);
    grid->addLayout(localRow, 7, 1, 1, 4);
}

void LocationPage::LayOut()
{
    QGridLayout* grid = NewPageGrid(this);
    AddPathRows(grid);
    AddLoginRows(grid);
    // Column 4 takes the spare width, so the fields keep their sizes at the left. Row 8 takes the
    // spare height, so the rows stay at the top.
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(8, 1);
}

void LocationPage::Connect()
{
    // ApplyMethodRule refills the protocol list under a blocker and calls ApplyProtocolRule
    // itself, so a method change runs the protocol rule once.
    connect(methodList_, &QComboBox::currentIndexChanged, this, &LocationPage::ApplyMethodRule);
    connect(protocolList_, &QComboBox::currentIndexChanged, this, &LocationPage::ApplyProtocolRule);
    // ApplyProtocolRule's own setText on the path also arrives here. Each protocol change
    // therefore emits pathChanged before protocolChanged.
    connect(pathEdit_, &QLineEdit::textChanged, this, &LocationPage::ApplyPathRule);
    connect(loginBox_, &QCheckBox::toggled, this, &LocationPage::ApplyLoginRule);
    connect(pathBrowse_, &QPushButton::clicked, this, &LocationPage::BrowseServerFolder);
    connect(localFolderBrowse_, &QPushButton::clicked, this, &LocationPage::BrowseLocalFolder);
}

void LocationPage::Reset()
{
    // Selects http: for the current method, which already sets the port to 80 and the example web
    // path. The lines below set them again explicitly.
    ApplyMethodRule();
    pathEdit_->setText(TfmSFiles::kExampleWebPath);
    portEdit_->setText("80");
    loginBox_->setChecked(false);
    // setChecked emits toggled only on a change, so the rule is run directly to disable the login
    // fields even when the box was already unchecked.
    ApplyLoginRule();
    userEdit_->clear();
    passwordEdit_->clear();
    localFolderEdit_->clear();
    pathBrowse_->hide();
}

void LocationPage::Load(const TvlServer& server)
{
    {
        // Blocked so that the rule runs once, just below, and not also from the index change. A
        // stored method beyond the list falls back to Self Upgrade; for example, 5 with three
        // items gives index 0.
        const QSignalBlocker quiet(methodList_);
        const int method = static_cast<int>(server.UpgradeMethod);
        methodList_->setCurrentIndex(method < methodList_->count() ? method : 0);
    }
    ApplyMethodRule();
    // A protocol the list does not offer (ftp: for a redirection) leaves the first one selected.
    const int protocol = protocolList_->findText(" " + Q(server.Protocol));
    // Index 0 is http:, already selected by ApplyMethodRule, and -1 means the text is not listed.
    // Both leave http: without running the rule again; for example, " ftp:" under a redirection
    // gives -1.
    if (protocol > 0) {
        const QSignalBlocker quiet(protocolList_);
        protocolList_->setCurrentIndex(protocol);
        ApplyProtocolRule();
    }
    // Set after the rules, which replace the path with an example and the port with the protocol's
    // default.
    pathEdit_->setText(Q(server.FilePath));
    portEdit_->setText(QString::number(server.Port));

    loginBox_->setChecked(server.Login);
    ApplyLoginRule();
    userEdit_->setText(Q(server.UserID));
    // The same ScrambleText call is applied here and in Fill.
    passwordEdit_->setText(Q(ScrambleText(server.Password)));
}

void LocationPage::Fill(TvlServer& server) const
{
    // Trimming drops the leading blank of the list item, for example " https:" becomes "https:".
    // Load puts the blank back to find the item.
    server.Protocol = gui::Trimmed(protocolList_->currentText());
    server.FilePath = gui::Trimmed(pathEdit_->text());
    server.Login = loginBox_->isChecked();
    server.UserID = gui::Trimmed(userEdit_->text());
    // The password is trimmed before it is scrambled, so blanks at its ends are lost.
    server.Password = ScrambleText(gui::Trimmed(passwordEdit_->text()));
    server.UpgradeMethod = static_cast<TvlUpgradeMethod>(methodList_->currentIndex());
}

void LocationPage::SetFileName(const QString& name) { fileName_->setText(name); }

void LocationPage::SetLocalFolder(const QString& folder) { localFolderEdit_->setText(folder); }

void LocationPage::FocusFirst() { protocolList_->setFocus(); }

bool LocationPage::Redirect() const { return methodList_->currentIndex() == kRedirect; }

bool LocationPage::ExternalSetup() const { return methodList_->currentIndex() == kExternalSetup; }

bool LocationPage::FileProtocol() const { return protocolList_->currentIndex() == kFile; }

bool LocationPage::HasPath() const { return !pathEdit_->text().trimmed().isEmpty(); }

// This is the raw text, untrimmed, unlike LocalFolder and Fill.
std::string LocationPage::ServerPath() const { return pathEdit_->text().toStdString(); }

std::string LocationPage::LocalFolder() const
{
    // For file: the server path itself is the local folder, and the local folder field is ignored.
    return gui::Trimmed((FileProtocol() ? pathEdit_ : localFolderEdit_)->text());
}

void LocationPage::ApplyMethodRule()
{
    {
        const QSignalBlocker quiet(protocolList_);
        // Clearing and refilling under the blocker sends no index signals, and the rule runs once,
        // just below. The protocol is always reset to http:, even when the old protocol is still
        // offered.
        protocolList_->clear();
        if (Redirect())
            protocolList_->addItems({" http:", " https:"});
        else
            protocolList_->addItems({" http:", " https:", " ftp:", " file:"});
        protocolList_->setCurrentIndex(kHttp);
    }
    ApplyProtocolRule();
    // Emitted after the protocol, port and path are settled for the new method.
    emit methodChanged();
    ApplyLocalFolderRule();
}

void LocationPage::ApplyProtocolRule()
{
    // The table is indexed by Protocol. file: gets 0 and its port field is hidden. An empty list
    // has index -1, which falls back to 80.
    static const char* const ports[] = {"80", "443", "21", "0"};
    const int protocol = protocolList_->currentIndex();
    const bool folder = protocol == kFile;
    portEdit_->setText(ports[protocol < 0 ? kHttp : protocol]);
    // Every protocol change replaces the typed path with the example for a folder or for a web
    // path.
    pathEdit_->setText(folder ? TfmSFiles::kExampleFolderPath : TfmSFiles::kExampleWebPath);
    pathBrowse_->setVisible(folder);
    portEdit_->setVisible(!folder);
    portLabel_->setVisible(!folder);
    emit protocolChanged();
    ApplyLocalFolderRule();
}

void LocationPage::ApplyPathRule()
{
    emit pathChanged();
    // Only for file: does the path change the local folder row, whose placeholder shows it.
    if (FileProtocol())
        ApplyLocalFolderRule();
}

// The update's files on this computer, where they are signed from: for " file:" the server path
// is such a folder and is shown here; a redirection has no files.
void LocationPage::ApplyLocalFolderRule()
{
    // The local folder row is used only when the method is not a redirection and the protocol is
    // not file:.
    const bool own = !FileProtocol() && !Redirect();
    for (QWidget* w : {static_cast<QWidget*>(localFolderLabel_), static_cast<QWidget*>(localFolderEdit_),
                       static_cast<QWidget*>(localFolderBrowse_)})
        w->setEnabled(own);
    if (FileProtocol())
        localFolderEdit_->setPlaceholderText(pathEdit_->text().trimmed());
    else
        localFolderEdit_->setPlaceholderText(Redirect() ? QString() : QString("Where this update's files are on this computer"));
}

void LocationPage::ApplyLoginRule()
{
    const bool on = loginBox_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(userLabel_), static_cast<QWidget*>(userEdit_),
                       static_cast<QWidget*>(passwordLabel_), static_cast<QWidget*>(passwordEdit_)})
        w->setEnabled(on);
}

void LocationPage::BrowseServerFolder()
{
    const std::string folder = BrowseForFolder(prompter_, "Select the server directory where update files are stored");
    // An empty result leaves the path as it is. A chosen folder always ends with a separator.
    if (!folder.empty())
        pathEdit_->setText(Q(platform::AddTrailingSeparator(folder)));
}

void LocationPage::BrowseLocalFolder()
{
    const std::string folder = BrowseForFolder(prompter_, "Select the folder that holds this update's files");
    if (!folder.empty())
        localFolderEdit_->setText(Q(platform::AddTrailingSeparator(folder)));
}

// A "\" typed by the user reads as "/", as everywhere in the system.
void LocationPage::EndPathWithSeparator()
{
    const std::string typed = pathEdit_->text().toStdString();
    // Example: " updates\v2 " becomes "updates/v2/", and an empty field becomes "/".
    std::string path = platform::ToNativeSeparators(TrimText(typed));
    if (path.empty() || path.back() != '/')
        path += '/';
    // The text is set only when it changed, so an unchanged path sends no textChanged and no
    // pathChanged.
    if (path != typed)
        pathEdit_->setText(Q(path));
}

}  // namespace vellum::dialogs::sfiles
