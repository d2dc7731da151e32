/*
 * Builds a fixed-size modal dialog that fills a form from one update-information entry of a
 * client, or from defaults for a new entry, and writes the form back into the client's entry list.
 * Execute runs Load and then exec. Load records client_ and editIndex_, and Save depends on both.
 * The Save button accepts only when Save returns true, so a refused save leaves the dialog open
 * with its warning shown. Changing the protocol list resets the port and example path through
 * ApplyProtocolRule. The login check box enables the user and password fields through
 * ApplyLoginRule.
 */
#include "dialogs/TfmCFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "dialogs/DialogPlacement.h"
#include "dialogs/DigitKeys.h"
#include "dialogs/EntryHelpTexts.h"
#include "dialogs/HelpBubble.h"
#include "dialogs/NamedWidgets.h"
#include "model/Scramble.h"
#include "model/Text.h"
#include "model/TvlClient.h"
#include "platform/Prompter.h"

namespace vellum::dialogs {

namespace {

using gui::Q;
using gui::NewLabel;
using gui::NewEdit;

// Indices of protocolList_'s items in the order CreateFields adds them; the ports table in
// ApplyProtocolRule is indexed the same way.
enum Protocol { kHttp, kHttps, kFtp, kFile };
// Index of " Version Number" in versionControlList_; Load and Save map byVersion to it and map
// every other choice to item 0, the date stamp.
constexpr int kVersionNumberItem = 1;

// Changes the label's own font and returns the same label, so calls can nest around NewLabel.
QLabel* NewBold(QLabel* label)
{
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// Starts with empty text; Load fills the stamps from the product on every opening.
QLabel* NewStamp(const char* name, QWidget* parent)
{
    QLabel* stamp = NewBold(NewLabel(name, "", parent));
    stamp->setStyleSheet("color: grey");
    return stamp;
}

}  // namespace

TfmCFiles::TfmCFiles(platform::Prompter& prompter, QWidget* parent) : QDialog(parent), prompter_(prompter)
{
    setObjectName("fmCFiles");
    setWindowTitle("Client File Setup");
    setModal(true);

    // Every control must exist before LayOutFields places it and before the connections below
    // refer to it.
    QWidget* header = NewHeader();
    auto* fields = new QWidget(this);
    CreateFields(fields);
    auto* save = new QPushButton("&Save", this);
    save->setObjectName("Button2");
    save->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("Button1");
    LayOutFields(fields);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(fields);
    layout->addStretch(1);
    layout->addLayout(NewButtonRow(save, cancel));
    setFixedSize(498, 360);

    connect(protocolList_, &QComboBox::currentIndexChanged, this, &TfmCFiles::ApplyProtocolRule);
    connect(loginBox_, &QCheckBox::toggled, this, &TfmCFiles::ApplyLoginRule);
    connect(browseButton_, &QPushButton::clicked, this, &TfmCFiles::BrowseServerFolder);
    // A false Save has already shown its reason, so the dialog simply stays open for correction.
    connect(save, &QPushButton::clicked, this, [this]() {
        if (Save())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // toggled is not emitted for the initial unchecked state, so the user and password fields are
    // disabled here explicitly.
    ApplyLoginRule();
}

// The white band with the dialog's title and what it is for.
QWidget* TfmCFiles::NewHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName("pnlHeader");
    // A plain QWidget paints its Window palette colour only with auto fill on, so the white below
    // would not show without it.
    header->setAutoFillBackground(true);
    QPalette white = header->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    header->setPalette(white);
    QLabel* title = NewBold(NewLabel("Label1", "Client Update File Location", header));
    QLabel* description = NewLabel(
        "Label2",
        "Provide all necessary information to tell the Vellum client where to find updates and how to control "
        "file versions.",
        header);
    description->setWordWrap(true);
    auto* headerLayout = new QVBoxLayout(header);
    // In line with the captions below.
    headerLayout->setContentsMargins(style()->pixelMetric(QStyle::PM_LayoutLeftMargin), 8,
                                     style()->pixelMetric(QStyle::PM_LayoutRightMargin), 8);
    headerLayout->addWidget(title);
    headerLayout->addWidget(description);
    return header;
}

// Only creates the controls as children of `fields`; LayOutFields places them afterwards.
void TfmCFiles::CreateFields(QWidget* fields)
{
    fileNameEdit_ = NewEdit("tEdit1", fields);
    descriptionEdit_ = NewEdit("tEdit2", fields);
    protocolList_ = new QComboBox(fields);
    protocolList_->setObjectName("cbEdit1");
    // The item texts carry a leading space; Load compares them trimmed and Save stores them
    // trimmed, e.g. " ftp:" is stored as "ftp:".
    protocolList_->addItems({" http:", " https:", " ftp:", " file:"});
    pathEdit_ = NewEdit("tEdit3", fields);
    portLabel_ = NewLabel("lblPort", "Port:", fields);
    portEdit_ = NewEdit("nEdit1", fields);
    // Matches the http item the list starts on; ApplyProtocolRule rewrites it on every protocol
    // change.
    portEdit_->setText("80");
    TakeDigitKeysOnly(portEdit_);
    browseButton_ = new QPushButton("&Browse...", fields);
    browseButton_->setObjectName("Button5");
    // Shown only for " file:", where it takes the port field's place.
    browseButton_->hide();
    loginBox_ = new QCheckBox("Requires login", fields);
    loginBox_->setObjectName("CheckBox1");
    userLabel_ = NewLabel("Label7", "Username:", fields);
    userEdit_ = NewEdit("tEdit4", fields);
    passwordLabel_ = NewLabel("Label8", "Password:", fields);
    passwordEdit_ = NewEdit("tEdit5", fields);
    passwordEdit_->setEchoMode(QLineEdit::Password);
    versionControlList_ = new QComboBox(fields);
    versionControlList_->setObjectName("cbEdit2");
    versionControlList_->addItems({" Date Stamp", " Version Number"});
    dateStamp_ = NewStamp("lblDateStamp", fields);
    versionStamp_ = NewStamp("lblVersionStamp", fields);
}

// The captions and their controls in a form with the style's margins and spacing; each caption
// sets its help bubble's title when the mouse enters it.
void TfmCFiles::LayOutFields(QWidget* fields)
{
    const auto caption = [this, fields](const char* name, const char* text, const char* help, const char* title) {
        QLabel* label = NewLabel(name, text, fields);
        AttachHelp(label, help, title);
        return label;
    };
    const int spacing = style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    auto* form = new QFormLayout(fields);
    // Text fields take the width there is; lists and the port keep their own.
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->addRow(caption("lblFileName", "File Name:",
                         "Name of the file on the server which contains \rall the update information.", "File Name"),
                 fileNameEdit_);
    form->addRow(caption("lblDescription", "Description:", help::kDescription, "Description"), descriptionEdit_);
    auto* locationRow = new QHBoxLayout;
    locationRow->setSpacing(spacing);
    locationRow->addWidget(protocolList_);
    locationRow->addWidget(NewBold(NewLabel("Label3", "//", fields)));
    locationRow->addWidget(pathEdit_, 1);
    form->addRow(caption("lblLocation", "Location:", help::kLocation, "Location"), locationRow);
    // The port and, for " file:", Browse... in its place.
    auto* portRow = new QHBoxLayout;
    portRow->setSpacing(spacing);
    // Room for about ten digits plus padding, e.g. a 7-pixel "0" and a spacing of 6 give 70 + 12 =
    // 82 pixels.
    portEdit_->setMaximumWidth(fontMetrics().horizontalAdvance("0") * 10 + 2 * spacing);
    portRow->addWidget(portEdit_);
    portRow->addWidget(browseButton_);
    portRow->addStretch(1);
    // Kept as a member rather than made by `caption`, because ApplyProtocolRule hides it together
    // with the port field.
    AttachHelp(portLabel_, help::kPort, "Port");
    form->addRow(portLabel_, portRow);
    form->addRow(caption("lblLogin", "Login:", help::kLogin, "Server Login"), loginBox_);
    // User name and password under the check box that enables them, two pairs set apart.
    auto* loginRow = new QHBoxLayout;
    loginRow->setSpacing(spacing);
    loginRow->addWidget(userLabel_);
    loginRow->addWidget(userEdit_, 1);
    loginRow->addSpacing(2 * spacing);
    loginRow->addWidget(passwordLabel_);
    loginRow->addWidget(passwordEdit_, 1);
    // Setting a layout at rowCount() in the field column makes a new row with no caption, so the
    // pair sits under the check box.
    form->setLayout(form->rowCount(), QFormLayout::FieldRole, loginRow);
    form->addRow(caption("lblVersionMethod", "Version Control:", help::kVersionControl, "Version Control"),
                 versionControlList_);
    form->addRow(caption("lblDate", "Date Stamp:", help::kDateStamp, "Date Stamp"), dateStamp_);
    form->addRow(caption("lblVersion", "Version:", help::kVersion, "Version"), versionStamp_);
}

QHBoxLayout* TfmCFiles::NewButtonRow(QPushButton* save, QPushButton* cancel)
{
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(style()->pixelMetric(QStyle::PM_LayoutLeftMargin), 0,
                                style()->pixelMetric(QStyle::PM_LayoutRightMargin),
                                style()->pixelMetric(QStyle::PM_LayoutBottomMargin));
    buttons->setSpacing(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing));
    // The leading stretch pushes Save and Cancel to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    return buttons;
}

bool TfmCFiles::Execute(vellum::TvlClient& client, int editIndex, const Product& product)
{
    // Load must come first: Save refuses to run while client_ is unset and uses editIndex_ to tell
    // adding from editing.
    Load(client, editIndex, product);
    return exec() == QDialog::Accepted;
}

void TfmCFiles::Load(vellum::TvlClient& client, int editIndex, const Product& product)
{
    client_ = &client;
    editIndex_ = editIndex;

    // A negative index means a new entry, so every control is reset to its default.
    if (editIndex < 0) {
        fileNameEdit_->setText(Q(ProposedFileName(client, product.execName)));
        descriptionEdit_->clear();
        {
            // Blocking stops a second, signalled run of ApplyProtocolRule. Calling it explicitly
            // also covers the case where the list already shows http and no signal would fire.
            const QSignalBlocker quiet(protocolList_);
            protocolList_->setCurrentIndex(kHttp);
        }
        ApplyProtocolRule();
        // This emits toggled only when the state changes, and ApplyLoginRule then follows it; an
        // already unchecked box already has the fields disabled.
        loginBox_->setChecked(false);
        userEdit_->clear();
        passwordEdit_->clear();
        shownPassword_.clear();
        versionControlList_->setCurrentIndex(0);
    } else {
        // editIndex must be a valid index into the client's entries here.
        const TInfoFile& entry = client.InfoFiles.Item(editIndex);
        fileNameEdit_->setText(Q(entry.FileName));
        descriptionEdit_->setText(Q(entry.FileDesc));
        // A prefix that names no protocol keeps the list as the last opening left it.
        for (int item = 0; item < protocolList_->count(); ++item) {
            if (protocolList_->itemText(item).trimmed().toStdString() == entry.URLPrefix) {
                const QSignalBlocker quiet(protocolList_);
                protocolList_->setCurrentIndex(item);
                // The rule overwrites the port and path with protocol defaults, so it runs before
                // the entry's own values are set below.
                ApplyProtocolRule();
                break;
            }
        }
        pathEdit_->setText(Q(entry.URL));
        portEdit_->setText(QString::number(entry.Port));
        loginBox_->setChecked(entry.Login);
        userEdit_->setText(Q(entry.UserName));
        shownPassword_ = ScrambleText(entry.Password);
        passwordEdit_->setText(Q(shownPassword_));
        versionControlList_->setCurrentIndex(entry.VersionControl == TvlVersionControl::byVersion ? kVersionNumberItem : 0);
    }
    // The stamps always come from the product, for new and edited entries alike, and Save copies
    // them into the entry.
    dateStamp_->setText(Q(product.dateStamp));
    versionStamp_->setText(Q(product.version));
    fileNameEdit_->setFocus();
}

// Checks first and writes afterwards: a duplicate name or a bad port returns false before any
// entry is added or changed.
bool TfmCFiles::Save()
{
    if (!client_)
        return false;
    TInfoFiles& entries = client_->InfoFiles;

    const std::string name = gui::Trimmed(fileNameEdit_->text());
    // Names are compared exactly after trimming the typed one. The edited entry is skipped, so
    // keeping its own name passes while another entry's name is refused.
    for (int i = 0; i < entries.Count(); ++i) {
        if (i != editIndex_ && entries.Item(i).FileName == name) {
            prompter_.Message(platform::MsgKind::Warning, "Vellum", "File name already exists. Cannot save.",
                              platform::MsgButtons::Ok);
            return false;
        }
    }

    bool isNumber = false;
    const QString portText = portEdit_->text().trimmed();
    // toInt fails on empty or non-digit text, e.g. "" gives the message "'' is not a valid port
    // number."; for " file:" the hidden field holds "0", which passes.
    const int port = portText.toInt(&isNumber, 10);
    if (!isNumber) {
        prompter_.Message(platform::MsgKind::Warning, "Vellum",
                          "'" + portText.toStdString() + "' is not a valid port number.", platform::MsgButtons::Ok);
        return false;
    }

    const bool adding = editIndex_ < 0;
    // Add runs only after both checks succeed, so a refusal never leaves a half-filled new entry
    // behind.
    TInfoFile& entry = adding ? entries.Add() : entries.Item(editIndex_);
    entry.FileName = name;
    entry.FileDesc = gui::Trimmed(descriptionEdit_->text());
    entry.URLPrefix = gui::Trimmed(protocolList_->currentText());
    entry.URL = gui::Trimmed(pathEdit_->text());
    entry.Port = port;
    entry.Login = loginBox_->isChecked();
    entry.UserName = gui::Trimmed(userEdit_->text());
    // While the field still shows what Load put there, the stored std::string is used instead of
    // converting the field's QString back.
    const bool untouched = passwordEdit_->text() == Q(shownPassword_);
    entry.Password = ScrambleText(TrimText(untouched ? shownPassword_ : passwordEdit_->text().toStdString()));
    entry.VersionControl =
        versionControlList_->currentIndex() == kVersionNumberItem ? TvlVersionControl::byVersion : TvlVersionControl::byDate;
    const std::string date = dateStamp_->text().toStdString();
    const std::string version = versionStamp_->text().toStdString();
    // For a new entry the stamps are trimmed; an edited entry takes the label text unchanged.
    entry.VersionDate = adding ? TrimText(date) : date;
    entry.VersionNumber = adding ? TrimText(version) : version;
    return true;
}

std::string TfmCFiles::ProposedFileName(const vellum::TvlClient& client, const std::string& execName)
{
    // With no separator, find_last_of returns npos and npos + 1 wraps to 0, so the whole string
    // counts as the file name.
    const std::string fileName = execName.substr(execName.find_last_of("/\\") + 1);
    const std::size_t dot = fileName.rfind('.');
    // The directory part is kept and only the extension is dropped. For example, "C:\App\Tool.exe"
    // gives LowerText("C:\App\" + "Tool").
    const std::string base = LowerText(execName.substr(0, execName.size() - fileName.size()) +
                                       (dot == std::string::npos ? fileName : fileName.substr(0, dot)));

    // Starts one past the entry count: with two entries and the base "c:\app\tool" the first
    // candidate is "c:\app\tool_03.inf".
    int n = client.InfoFiles.Count() + 1;
    for (;;) {
        // Pads to two digits below 10 only, so 7 gives "07" and 12 gives "12".
        const std::string number = n < 10 ? "0" + std::to_string(n) : std::to_string(n);
        const std::string candidate = base + "_" + number + ".inf";
        bool taken = false;
        // A match bumps n, and the outer loop retries with the new number; n rises on every taken
        // round and the entries are finite, so the loop ends.
        for (int i = 0; i < client.InfoFiles.Count(); ++i) {
            if (client.InfoFiles.Item(i).FileName == candidate) {
                taken = true;
                ++n;
            }
        }
        if (!taken)
            return candidate;
    }
}

void TfmCFiles::showEvent(QShowEvent* event)
{
    // Only shows started by the program, as from exec, centre the dialog; shows sent by the window
    // system leave its position alone.
    if (!event->spontaneous()) {
        CentreOnScreen(this);
        ShowFocus(this);
    }
    QDialog::showEvent(event);
}

void TfmCFiles::ApplyProtocolRule()
{
    // Both the port and the path are overwritten, e.g. choosing ftp sets "21" and the example web
    // path.
    const int protocol = protocolList_->currentIndex();
    const bool folder = protocol == kFile;
    static const char* const ports[] = {"80", "443", "21", "0"};
    // currentIndex is -1 when the list has no selection; that case is clamped to the http port.
    portEdit_->setText(ports[protocol < 0 ? 0 : protocol]);
    pathEdit_->setText(folder ? kExampleFolderPath : kExampleWebPath);
    browseButton_->setVisible(folder);
    portEdit_->setVisible(!folder);
    portLabel_->setVisible(!folder);
}

void TfmCFiles::ApplyLoginRule()
{
    // Disabled fields keep their text, and Save stores the user name whether or not login is
    // checked.
    const bool on = loginBox_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(userLabel_), static_cast<QWidget*>(userEdit_), static_cast<QWidget*>(passwordLabel_),
                       static_cast<QWidget*>(passwordEdit_)})
        w->setEnabled(on);
}

void TfmCFiles::BrowseServerFolder()
{
    const std::string folder = BrowseForFolder(prompter_, "Select the server directory where update files are stored");
    // A cancelled choice comes back empty and leaves the typed path unchanged.
    if (!folder.empty())
        pathEdit_->setText(Q(folder));
}

std::string BrowseForFolder(platform::Prompter& prompter, const std::string& title)
{
    // An empty optional, meaning the choice was cancelled, becomes an empty string.
    return prompter.ChooseFolder(title, {}).value_or(std::string());
}

}  // namespace vellum::dialogs
