/*
 * Builds the Wizard Options page from named widgets, lays them out in three groups, and copies
 * their values to and from a TvlClient. The check boxes, the line edits and both lists are wired
 * to the edited signal as they are made, so any change to them is reported. Reset puts in the
 * defaults, LoadFrom shows a client's values and SaveTo writes them back. The seven message boxes
 * map to the bits of ShowMessages by their index, and loadedPassword_ carries the loaded password
 * from LoadFrom to SaveTo.
 */
#include "manager/pages/WizardOptionsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include "dialogs/NamedWidgets.h"
#include "manager/pages/NumberField.h"
#include "model/Scramble.h"
#include "model/TvlClient.h"

namespace vellum::manager {

namespace {

using gui::Q;
using gui::NewLabel;

// Makes a named list holding `items` in order; the constructor connects its index changes, not
// this helper.
QComboBox* NewList(const char* name, const QStringList& items, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->addItems(items);
    return list;
}
}  // namespace

// The box belongs to the page and carries an object name. Each change of its state emits edited,
// also one made by Reset or LoadFrom.
QCheckBox* WizardOptionsPage::AddCheckBox(const char* name, const char* caption)
{
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(name);
    connect(box, &QCheckBox::toggled, this, &WizardOptionsPage::edited);
    return box;
}

// The same for a line edit: every text change emits edited, whether typed or set in code.
QLineEdit* WizardOptionsPage::AddEdit(const char* name)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    connect(edit, &QLineEdit::textChanged, this, &WizardOptionsPage::edited);
    return edit;
}

WizardOptionsPage::WizardOptionsPage(QWidget* parent) : QWidget(parent)
{
    cbMode_ = NewList("cbMode", {" Normal", " Silent", " Hide"}, this);
    cbAccessType_ = NewList("cbAccessType", {" Preconfig", " Direct", " Use Proxy"}, this);
    cbHideLocation_ = AddCheckBox("cbHideLocation", "Hide file location");
    cbStayOnTop_ = AddCheckBox("cbStayOnTop", "Stay on top");
    cbCloseEXE_ = AddCheckBox("cbCloseEXE", "Close EXE if active");
    cbPromptClose_ = AddCheckBox("cbPromptClose", "Prompt user");
    cbLaunchApp_ = AddCheckBox("cbLaunchApp", "Launch application");
    cbCheckSecurity_ = AddCheckBox("cbCheckSecurity", "Check security code");
    cbWarnCancel_ = AddCheckBox("cbWarnCancel", "Warn on cancel update");
    cbWarnRestart_ = AddCheckBox("cbWarnRestart", "Warn on restart");
    cbCreateBackup_ = AddCheckBox("cbCreateBackup", "Create backup");
    cbLogFile_ = AddCheckBox("cbLogFile", "Create log file");
    cbTrayIcon_ = AddCheckBox("cbTrayIcon", "Show tray icon");
    eLaunchParams_ = AddEdit("eLaunchParams");

    // Object name and caption of each message box, in bit order: row n becomes message_[n] and
    // stands for bit n of ShowMessages.
    const char* messages[][2] = {
        {"cbMsgPromptUpdate", "Prompt to update"}, {"cbMsgReprompt", "Reprompt cancelled update"},
        {"cbMsgConnLost", "Connection lost"},      {"cbMsgUnreachable", "Host unreachable"},
        {"cbMsgNoFile", "File not found"},         {"cbMsgNoUpdate", "No update available"},
        {"cbMsgPassword", "Password requested"},
    };
    for (int bit = 0; bit < 7; ++bit)
        message_[bit] = AddCheckBox(messages[bit][0], messages[bit][1]);

    eProxyServer_ = AddEdit("eProxyServer");
    // The port field comes from NewNumberField rather than AddEdit, so its textChanged is
    // connected to edited by hand on the next line.
    eProxyPort_ = NewNumberField("eProxyPort", this);
    connect(eProxyPort_, &QLineEdit::textChanged, this, &WizardOptionsPage::edited);
    eProxyBypass_ = AddEdit("eProxyBypass");
    eProxyUser_ = AddEdit("eProxyUser");
    eProxyPassword_ = AddEdit("eProxyPassword");
    eProxyPassword_->setEchoMode(QLineEdit::Password);

    connect(cbMode_, &QComboBox::currentIndexChanged, this, &WizardOptionsPage::edited);
    connect(cbAccessType_, &QComboBox::currentIndexChanged, this, &WizardOptionsPage::edited);

    // The page is as dense as its fixed window allows: captions keep the style's spacing from
    // their fields, but the groups hug their frames, the rows of check boxes stand without gaps
    // and the wizard's rows with half the style's.
    const int spacing = style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    // Builds a check grid with no vertical gap. With a null group the grid has no widget and must
    // be added to another layout, as behaviour is below.
    auto checkGrid = [spacing](QWidget* group) {
        auto* grid = group ? new QGridLayout(group) : new QGridLayout;
        grid->setHorizontalSpacing(spacing);
        grid->setVerticalSpacing(0);
        return grid;
    };

    // Wizard: the two lists, the behaviour boxes in three columns, the launch parameters.
    auto* wizard = new QGroupBox(" Wizard ", this);
    wizard->setObjectName("gbWizard");
    auto* wg = new QVBoxLayout(wizard);
    wg->setContentsMargins(6, 2, 6, 2);
    wg->setSpacing(spacing / 2);
    auto* lists = new QHBoxLayout;
    lists->setSpacing(spacing);
    lists->addWidget(NewLabel("lblMode", "Mode:", wizard));
    lists->addWidget(cbMode_, 1);
    lists->addSpacing(2 * spacing);
    lists->addWidget(NewLabel("lblAccessType", "Access Type:", wizard));
    lists->addWidget(cbAccessType_, 1);
    wg->addLayout(lists);
    QGridLayout* behaviour = checkGrid(nullptr);
    // Three columns of up to four boxes. The null slots leave row 3 empty in columns 0 and 2, and
    // row 3 of column 0 then takes the indented Prompt user box.
    QCheckBox* columns[3][4] = {
        {cbHideLocation_, cbStayOnTop_, cbCloseEXE_, nullptr},
        {cbLaunchApp_, cbCheckSecurity_, cbWarnCancel_, cbWarnRestart_},
        {cbCreateBackup_, cbLogFile_, cbTrayIcon_, nullptr},
    };
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            if (columns[c][r])
                behaviour->addWidget(columns[c][r], r, c);
    // "Prompt user" belongs to "Close EXE if active": it stands under that box's caption.
    auto* promptClose = new QHBoxLayout;
    // The left margin is the width of a check box indicator plus its gap to the caption, so Prompt
    // user lines up with the text of Close EXE if active in row 2 above it.
    promptClose->setContentsMargins(style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                                        style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing),
                                    0, 0, 0);
    promptClose->addWidget(cbPromptClose_);
    behaviour->addLayout(promptClose, 3, 0);
    wg->addLayout(behaviour);
    auto* params = new QHBoxLayout;
    params->setSpacing(spacing);
    params->addWidget(NewLabel("lblLaunchParams", "Launch Params:", wizard));
    params->addWidget(eLaunchParams_, 1);
    wg->addLayout(params);

    auto* messagesBox = new QGroupBox(" Messages ", this);
    messagesBox->setObjectName("gbMessages");
    QGridLayout* mg = checkGrid(messagesBox);
    mg->setContentsMargins(6, 2, 6, 2);
    for (int bit = 0; bit < 7; ++bit)
        mg->addWidget(message_[bit], bit, 0);
    // An empty stretching row 7 under the seven boxes keeps them packed at the top when the group
    // grows taller.
    mg->setRowStretch(7, 1);

    auto* proxy = new QGroupBox(" Proxy Server ", this);
    proxy->setObjectName("gbProxy");
    auto* pg = new QFormLayout(proxy);
    pg->setContentsMargins(6, 2, 6, 2);
    pg->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    pg->addRow(NewLabel("lblProxyServer", "Server:", proxy), eProxyServer_);
    pg->addRow(NewLabel("lblProxyPort", "Port:", proxy), eProxyPort_);
    pg->addRow(NewLabel("lblProxyBypass", "Bypass:", proxy), eProxyBypass_);
    pg->addRow(NewLabel("lblProxyUserName", "Username:", proxy), eProxyUser_);
    pg->addRow(NewLabel("lblProxyPassword", "Password:", proxy), eProxyPassword_);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(wizard, 0, 0, 1, 2);
    grid->addWidget(messagesBox, 1, 0);
    grid->addWidget(proxy, 1, 1);
    // Column 1, the proxy group, takes any extra width and row 1 takes any extra height; the
    // wizard group spans both columns.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
}

// The Mode list, the first control of the page, takes the focus.
QWidget* WizardOptionsPage::FocusControl() const { return cbMode_; }

// Puts in the values of a new client. Clearing loadedPassword_ makes the empty password field
// count as untouched, so SaveTo then scrambles an empty string.
void WizardOptionsPage::Reset()
{
    cbMode_->setCurrentIndex(0);
    cbAccessType_->setCurrentIndex(0);
    cbHideLocation_->setChecked(false);
    cbStayOnTop_->setChecked(true);
    cbCloseEXE_->setChecked(true);
    cbPromptClose_->setChecked(true);
    cbLaunchApp_->setChecked(true);
    cbCheckSecurity_->setChecked(true);
    cbWarnCancel_->setChecked(true);
    cbWarnRestart_->setChecked(true);
    cbCreateBackup_->setChecked(false);
    cbLogFile_->setChecked(true);
    cbTrayIcon_->setChecked(false);
    eLaunchParams_->clear();
    // Only Prompt to update and Reprompt cancelled update (bits 0 and 1) start checked, so saving
    // right after Reset gives ShowMessages 3.
    const bool onByDefault[7] = {true, true, false, false, false, false, false};
    for (int bit = 0; bit < 7; ++bit)
        message_[bit]->setChecked(onByDefault[bit]);
    eProxyServer_->clear();
    eProxyPort_->setText("8080");
    eProxyBypass_->setText("127.0.0.1,");
    eProxyUser_->clear();
    eProxyPassword_->clear();
    loadedPassword_.clear();
}

void WizardOptionsPage::SaveTo(vellum::TvlClient& client) const
{
    // The port is read before any member of `client` is assigned. Whatever WholeNumber does with
    // text that is not a number therefore happens before `client` is touched.
    const std::int32_t port = WholeNumber(eProxyPort_->text());

    client.CheckSecurityCode = cbCheckSecurity_->isChecked();
    // The list index is cast straight to the enum: item n becomes value n, so the order of the
    // items is the mapping.
    client.RunMode = static_cast<TvlRunMode>(cbMode_->currentIndex());
    client.AccessType = static_cast<TvlAccessType>(cbAccessType_->currentIndex());
    client.HideFileLocation = cbHideLocation_->isChecked();
    client.StayOnTop = cbStayOnTop_->isChecked();

    client.ProxyServer = eProxyServer_->text().toStdString();
    client.ProxyPort = port;
    client.ProxyBypass = eProxyBypass_->text().toStdString();
    client.ProxyUsername = eProxyUser_->text().toStdString();
    // When the field still shows what LoadFrom put in it, the kept string is scrambled, not the
    // field's text converted back, so the stored value comes from the loaded bytes. After any edit
    // the typed text is used.
    const bool untouched = eProxyPassword_->text() == Q(loadedPassword_);
    client.ProxyPassword = ScrambleText(untouched ? loadedPassword_ : eProxyPassword_->text().toStdString());

    // Bit n is set for each checked message_[n]. For example, Prompt to update and Connection lost
    // checked give 1 | 4 = 5.
    TvlShowMessages shown = 0;
    for (int bit = 0; bit < 7; ++bit)
        if (message_[bit]->isChecked())
            shown |= static_cast<TvlShowMessages>(1u << bit);
    client.ShowMessages = shown;

    client.CloseEXE = cbCloseEXE_->isChecked();
    client.PromptCloseEXE = cbPromptClose_->isChecked();
    client.LaunchApp = cbLaunchApp_->isChecked();
    client.WarnOnCancel = cbWarnCancel_->isChecked();
    client.WarnOnRestart = cbWarnRestart_->isChecked();
    client.LogFile = cbLogFile_->isChecked();
    client.CreateBackup = cbCreateBackup_->isChecked();
    client.TrayIcon = cbTrayIcon_->isChecked();
    client.LaunchParams = eLaunchParams_->text().toStdString();
}

// Fills every control from `client`. Each change goes through the connections made in the
// constructor, so edited is emitted as the values are set.
void WizardOptionsPage::LoadFrom(const vellum::TvlClient& client)
{
    // A value beyond a list (a damaged file) shows the first item and is saved back as that.
    auto select = [](QComboBox* list, int index) {
        // For example, a RunMode of 5 with three items shows Normal, and a later SaveTo stores 0.
        list->setCurrentIndex(index >= 0 && index < list->count() ? index : 0);
    };
    select(cbMode_, static_cast<int>(client.RunMode));
    select(cbAccessType_, static_cast<int>(client.AccessType));
    cbHideLocation_->setChecked(client.HideFileLocation);
    cbStayOnTop_->setChecked(client.StayOnTop);

    eProxyServer_->setText(Q(client.ProxyServer));
    eProxyPort_->setText(QString::number(client.ProxyPort));
    eProxyBypass_->setText(Q(client.ProxyBypass));
    eProxyUser_->setText(Q(client.ProxyUsername));
    // The stored password is passed through ScrambleText for display and kept in loadedPassword_,
    // which SaveTo compares the field against.
    loadedPassword_ = ScrambleText(client.ProxyPassword);
    eProxyPassword_->setText(Q(loadedPassword_));

    for (int bit = 0; bit < 7; ++bit)
        message_[bit]->setChecked((client.ShowMessages >> bit) & 1u);

    cbCloseEXE_->setChecked(client.CloseEXE);
    cbPromptClose_->setChecked(client.PromptCloseEXE);
    cbLaunchApp_->setChecked(client.LaunchApp);
    cbWarnCancel_->setChecked(client.WarnOnCancel);
    cbWarnRestart_->setChecked(client.WarnOnRestart);
    cbLogFile_->setChecked(client.LogFile);
    cbCreateBackup_->setChecked(client.CreateBackup);
    cbTrayIcon_->setChecked(client.TrayIcon);
    eLaunchParams_->setText(Q(client.LaunchParams));

    cbCheckSecurity_->setChecked(client.CheckSecurityCode);
}

}  // namespace vellum::manager
