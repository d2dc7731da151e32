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


std::string Trimmed(const QString& text) { return TrimText(text.toStdString()); }

enum Protocol { kHttp, kHttps, kFtp, kFile };
constexpr int kVersionNumberItem = 1;

QLabel* NewStamp(const char* name, QWidget* parent)
{
    QLabel* stamp = NewLabel(name, "", parent);
    QFont bold = stamp->font();
    bold.setBold(true);
    stamp->setFont(bold);
    stamp->setStyleSheet("color: grey");
    return stamp;
}

}  // namespace

TfmCFiles::TfmCFiles(QWidget* parent) : QDialog(parent)
{
    setObjectName("fmCFiles");
    setWindowTitle("Client File Setup");
    setModal(true);

    // Header band.
    auto* header = new QWidget(this);
    header->setObjectName("pnlHeader");
    header->setAutoFillBackground(true);
    QPalette white = header->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    header->setPalette(white);
    QLabel* title = NewLabel("Label1", "Client Update File Location", header);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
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

    // Fields: the captions and their controls in a form with the style's margins and spacing.
    auto* fields = new QWidget(this);
    QLabel* lblFileName = NewLabel("lblFileName", "File Name:", fields);
    QLabel* lblDescription = NewLabel("lblDescription", "Description:", fields);
    QLabel* lblLocation = NewLabel("lblLocation", "Location:", fields);
    lblPort_ = NewLabel("lblPort", "Port:", fields);
    QLabel* lblLogin = NewLabel("lblLogin", "Login:", fields);
    QLabel* lblVersionMethod = NewLabel("lblVersionMethod", "Version Control:", fields);
    QLabel* lblDate = NewLabel("lblDate", "Date Stamp:", fields);
    QLabel* lblVersion = NewLabel("lblVersion", "Version:", fields);

    tEdit1_ = NewEdit("tEdit1", fields);
    tEdit2_ = NewEdit("tEdit2", fields);
    cbEdit1_ = new QComboBox(fields);
    cbEdit1_->setObjectName("cbEdit1");
    cbEdit1_->addItems({" http:", " https:", " ftp:", " file:"});
    QLabel* slashes = NewLabel("Label3", "//", fields);
    slashes->setFont(bold);
    tEdit3_ = NewEdit("tEdit3", fields);
    nEdit1_ = NewEdit("nEdit1", fields);
    nEdit1_->setText("80");
    TakeDigitKeysOnly(nEdit1_);
    button5_ = new QPushButton("&Browse...", fields);
    button5_->setObjectName("Button5");
    button5_->hide();
    checkBox1_ = new QCheckBox("Requires login", fields);
    checkBox1_->setObjectName("CheckBox1");
    label7_ = NewLabel("Label7", "Username:", fields);
    tEdit4_ = NewEdit("tEdit4", fields);
    label8_ = NewLabel("Label8", "Password:", fields);
    tEdit5_ = NewEdit("tEdit5", fields);
    tEdit5_->setEchoMode(QLineEdit::Password);
    cbEdit2_ = new QComboBox(fields);
    cbEdit2_->setObjectName("cbEdit2");
    cbEdit2_->addItems({" Date Stamp", " Version Number"});
    lblDateStamp_ = NewStamp("lblDateStamp", fields);
    lblVersionStamp_ = NewStamp("lblVersionStamp", fields);

    auto* save = new QPushButton("&Save", this);
    save->setObjectName("Button2");
    save->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("Button1");

    const int spacing = style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    auto* form = new QFormLayout(fields);
    // Text fields take the width there is; lists and the port keep their own.
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->addRow(lblFileName, tEdit1_);
    form->addRow(lblDescription, tEdit2_);
    auto* locationRow = new QHBoxLayout;
    locationRow->setSpacing(spacing);
    locationRow->addWidget(cbEdit1_);
    locationRow->addWidget(slashes);
    locationRow->addWidget(tEdit3_, 1);
    form->addRow(lblLocation, locationRow);
    // The port and, for " file:", Browse... in its place.
    auto* portRow = new QHBoxLayout;
    portRow->setSpacing(spacing);
    nEdit1_->setMaximumWidth(fontMetrics().horizontalAdvance("0") * 10 + 2 * spacing);
    portRow->addWidget(nEdit1_);
    portRow->addWidget(button5_);
    portRow->addStretch(1);
    form->addRow(lblPort_, portRow);
    form->addRow(lblLogin, checkBox1_);
    // User name and password under the check box that enables them, two pairs set apart.
    auto* loginRow = new QHBoxLayout;
    loginRow->setSpacing(spacing);
    loginRow->addWidget(label7_);
    loginRow->addWidget(tEdit4_, 1);
    loginRow->addSpacing(2 * spacing);
    loginRow->addWidget(label8_);
    loginRow->addWidget(tEdit5_, 1);
    form->setLayout(form->rowCount(), QFormLayout::FieldRole, loginRow);
    form->addRow(lblVersionMethod, cbEdit2_);
    form->addRow(lblDate, lblDateStamp_);
    form->addRow(lblVersion, lblVersionStamp_);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(style()->pixelMetric(QStyle::PM_LayoutLeftMargin), 0,
                                style()->pixelMetric(QStyle::PM_LayoutRightMargin),
                                style()->pixelMetric(QStyle::PM_LayoutBottomMargin));
    buttons->setSpacing(spacing);
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(fields);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setFixedSize(498, 360);

    // Help: each label sets its own title when the mouse enters it.
    AttachHelp(lblFileName, "Name of the file on the server which contains \rall the update information.", "File Name");
    AttachHelp(lblDescription, help::kDescription, "Description");
    AttachHelp(lblLocation, help::kLocation, "Location");
    AttachHelp(lblPort_, help::kPort, "Port");
    AttachHelp(lblLogin, help::kLogin, "Server Login");
    AttachHelp(lblVersionMethod, help::kVersionControl, "Version Control");
    AttachHelp(lblDate, help::kDateStamp, "Date Stamp");
    AttachHelp(lblVersion, help::kVersion, "Version");

    connect(cbEdit1_, &QComboBox::currentIndexChanged, this, &TfmCFiles::ApplyProtocolRule);
    connect(checkBox1_, &QCheckBox::toggled, this, &TfmCFiles::ApplyLoginRule);
    connect(button5_, &QPushButton::clicked, this, &TfmCFiles::BrowseServerFolder);
    connect(save, &QPushButton::clicked, this, [this]() {
        if (Save())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    ApplyLoginRule();
}

bool TfmCFiles::Execute(vellum::TvlClient& client, int editIndex, const Product& product)
{
    Load(client, editIndex, product);
    return exec() == QDialog::Accepted;
}

void TfmCFiles::Load(vellum::TvlClient& client, int editIndex, const Product& product)
{
    client_ = &client;
    editIndex_ = editIndex;

    if (editIndex < 0) {
        tEdit1_->setText(Q(ProposedFileName(client, product.execName)));
        tEdit2_->clear();
        {
            const QSignalBlocker quiet(cbEdit1_);
            cbEdit1_->setCurrentIndex(kHttp);
        }
        ApplyProtocolRule();
        checkBox1_->setChecked(false);
        tEdit4_->clear();
        tEdit5_->clear();
        shownPassword_.clear();
        cbEdit2_->setCurrentIndex(0);
    } else {
        const TInfoFile& entry = client.InfoFiles.Item(editIndex);
        tEdit1_->setText(Q(entry.FileName));
        tEdit2_->setText(Q(entry.FileDesc));
        // A prefix that names no protocol keeps the list as the last opening left it.
        for (int item = 0; item < cbEdit1_->count(); ++item) {
            if (cbEdit1_->itemText(item).trimmed().toStdString() == entry.URLPrefix) {
                const QSignalBlocker quiet(cbEdit1_);
                cbEdit1_->setCurrentIndex(item);
                ApplyProtocolRule();
                break;
            }
        }
        tEdit3_->setText(Q(entry.URL));
        nEdit1_->setText(QString::number(entry.Port));
        checkBox1_->setChecked(entry.Login);
        tEdit4_->setText(Q(entry.UserName));
        shownPassword_ = ScrambleText(entry.Password);
        tEdit5_->setText(Q(shownPassword_));
        cbEdit2_->setCurrentIndex(entry.VersionControl == TvlVersionControl::byVersion ? kVersionNumberItem : 0);
    }
    lblDateStamp_->setText(Q(product.dateStamp));
    lblVersionStamp_->setText(Q(product.version));
    tEdit1_->setFocus();
}

bool TfmCFiles::Save()
{
    if (!client_)
        return false;
    TInfoFiles& entries = client_->InfoFiles;

    const std::string name = Trimmed(tEdit1_->text());
    for (int i = 0; i < entries.Count(); ++i) {
        if (i != editIndex_ && entries.Item(i).FileName == name) {
            platform::CurrentPrompter().Message(platform::MsgKind::Warning, "Vellum",
                                                "File name already exists. Cannot save.", platform::MsgButtons::Ok);
            return false;
        }
    }

    bool isNumber = false;
    const QString portText = nEdit1_->text().trimmed();
    const int port = portText.toInt(&isNumber, 10);
    if (!isNumber) {
        platform::CurrentPrompter().Message(platform::MsgKind::Warning, "Vellum",
                                            "'" + portText.toStdString() + "' is not a valid port number.",
                                            platform::MsgButtons::Ok);
        return false;
    }

    const bool adding = editIndex_ < 0;
    TInfoFile& entry = adding ? entries.Add() : entries.Item(editIndex_);
    entry.FileName = name;
    entry.FileDesc = Trimmed(tEdit2_->text());
    entry.URLPrefix = Trimmed(cbEdit1_->currentText());
    entry.URL = Trimmed(tEdit3_->text());
    entry.Port = port;
    entry.Login = checkBox1_->isChecked();
    entry.UserName = Trimmed(tEdit4_->text());
    const bool untouched = tEdit5_->text() == Q(shownPassword_);
    entry.Password = ScrambleText(TrimText(untouched ? shownPassword_ : tEdit5_->text().toStdString()));
    entry.VersionControl =
        cbEdit2_->currentIndex() == kVersionNumberItem ? TvlVersionControl::byVersion : TvlVersionControl::byDate;
    const std::string date = lblDateStamp_->text().toStdString();
    const std::string version = lblVersionStamp_->text().toStdString();
    entry.VersionDate = adding ? TrimText(date) : date;
    entry.VersionNumber = adding ? TrimText(version) : version;
    return true;
}

std::string TfmCFiles::ProposedFileName(const vellum::TvlClient& client, const std::string& execName)
{
    const std::string fileName = execName.substr(execName.find_last_of("/\\") + 1);
    const std::size_t dot = fileName.rfind('.');
    const std::string base = LowerText(execName.substr(0, execName.size() - fileName.size()) +
                                       (dot == std::string::npos ? fileName : fileName.substr(0, dot)));

    int n = client.InfoFiles.Count() + 1;
    for (;;) {
        const std::string number = n < 10 ? "0" + std::to_string(n) : std::to_string(n);
        const std::string candidate = base + "_" + number + ".inf";
        bool taken = false;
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
    if (!event->spontaneous()) {
        CentreOnScreen(this);
        ShowFocus(this);
    }
    QDialog::showEvent(event);
}

void TfmCFiles::ApplyProtocolRule()
{
    const int protocol = cbEdit1_->currentIndex();
    const bool folder = protocol == kFile;
    static const char* const ports[] = {"80", "443", "21", "0"};
    nEdit1_->setText(ports[protocol < 0 ? 0 : protocol]);
    tEdit3_->setText(folder ? kExampleFolderPath : kExampleWebPath);
    button5_->setVisible(folder);
    nEdit1_->setVisible(!folder);
    lblPort_->setVisible(!folder);
}

void TfmCFiles::ApplyLoginRule()
{
    const bool on = checkBox1_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(label7_), static_cast<QWidget*>(tEdit4_), static_cast<QWidget*>(label8_),
                       static_cast<QWidget*>(tEdit5_)})
        w->setEnabled(on);
}

void TfmCFiles::BrowseServerFolder()
{
    const std::string folder = BrowseForFolder("Select the server directory where update files are stored");
    if (!folder.empty())
        tEdit3_->setText(Q(folder));
}

std::string BrowseForFolder(const std::string& title)
{
    return platform::CurrentPrompter().ChooseFolder(title, {}).value_or(std::string());
}

}  // namespace vellum::dialogs
