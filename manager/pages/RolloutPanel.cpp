/*
 * Shows and changes the rollout of one signed release chosen from a list. ShowReleases fills the
 * list and stores the output folder and key file. Refresh rebuilds state_ by reading the chosen
 * release through network::Net(), then sets the label, the buttons and the share text from it.
 * SetShare and HaltOrResume each copy state_.rollout, change one field and pass it to Apply, which
 * writes it with the key file and then calls Refresh. Errors are reported through the prompter.
 */
#include "manager/pages/RolloutPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

#include "dialogs/NamedWidgets.h"
#include "payloads/network/Network.h"
#include "platform/Prompter.h"

namespace vellum::manager {
namespace {

// The steps a release usually takes; any other share can be typed.
constexpr const char* kTypicalShares[] = {"1%", "10%", "50%", "100%"};

using gui::Q;

}  // namespace

// The closing Refresh leaves every control but the list disabled until ShowReleases supplies
// releases and a key.
RolloutPanel::RolloutPanel(platform::Prompter& prompter, QWidget* parent)
    : QGroupBox("Rollout", parent), prompter_(prompter)
{
    setObjectName("gbRollout");
    cbRelease_ = new QComboBox(this);
    cbRelease_->setObjectName("cbRelease");
    cbRelease_->setToolTip("The update whose release is shown: its server information file.");
    auto* releaseLabel = new QLabel("&Update:", this);
    releaseLabel->setBuddy(cbRelease_);
    lblRollout_ = new QLabel(this);
    lblRollout_->setObjectName("lblRollout");
    lblRollout_->setWordWrap(true);

    cbShare_ = new QComboBox(this);
    cbShare_->setObjectName("cbShare");
    cbShare_->setEditable(true);
    // Typed shares are not added to the list, which keeps only the typical steps.
    cbShare_->setInsertPolicy(QComboBox::NoInsert);
    for (const char* share : kTypicalShares)
        cbShare_->addItem(share);
    cbShare_->setToolTip("The share of installations the release is offered to, from 0% to 100% (0.5% also).");
    auto* shareLabel = new QLabel("&Share:", this);
    shareLabel->setBuddy(cbShare_);
    btnSetShare_ = new QPushButton("S&et", this);
    btnSetShare_->setObjectName("btnSetShare");
    btnSetShare_->setToolTip("Signs the release again with this share.");
    btnHalt_ = new QPushButton("&Halt", this);
    btnHalt_->setObjectName("btnHalt");
    btnHalt_->setToolTip("Stops the release: no user's copy installs it until it is resumed.");

    // Choosing another update re-reads its files at once.
    connect(cbRelease_, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    connect(btnSetShare_, &QPushButton::clicked, this, [this] { SetShare(); });
    connect(btnHalt_, &QPushButton::clicked, this, [this] { HaltOrResume(); });

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 4, 8, 6);
    layout->addWidget(releaseLabel, 0, 0);
    layout->addWidget(cbRelease_, 0, 1);
    layout->addWidget(lblRollout_, 0, 2, 1, 1);
    auto* shareRow = new QHBoxLayout;
    shareRow->addWidget(cbShare_);
    shareRow->addWidget(btnSetShare_);
    shareRow->addWidget(btnHalt_);
    shareRow->addStretch(1);
    layout->addWidget(shareLabel, 1, 0);
    layout->addLayout(shareRow, 1, 1, 1, 2);
    layout->setColumnStretch(2, 1);
    Refresh();
}

void RolloutPanel::ShowReleases(const std::vector<std::string>& names, const std::string& outputFolder,
                                const std::string& keyFile)
{
    outputFolder_ = outputFolder;
    // A slash is appended so the folder can be joined directly with an entry name or the shipped
    // key file name.
    if (!outputFolder_.empty() && outputFolder_.back() != '/')
        outputFolder_ += '/';
    keyFile_ = keyFile;
    {
        // Blocks currentIndexChanged while refilling, so the files are read once by the Refresh
        // below and not once per added item.
        const QSignalBlocker quiet(cbRelease_);
        cbRelease_->clear();
        for (const std::string& name : names)
            cbRelease_->addItem(Q(name));
    }
    Refresh();
}

std::string RolloutPanel::ServerFile() const
{
    const std::string name = cbRelease_->currentText().toStdString();
    // Names come from the entry list and must stay files of the output folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return {};
    // An empty result means "no usable file"; Refresh tests for it.
    return outputFolder_ + name;
}

void RolloutPanel::Refresh()
{
    // Starts from a default state so nothing from the previously shown release survives a failed
    // read.
    state_ = {};
    const std::string path = ServerFile();
    if (cbRelease_->count() == 0) {
        state_.text = "No updates yet: add them on the Agent page.";
    } else if (path.empty()) {
        state_.text = "Not a file of the output folder.";
    } else {
        try {
            // The release is read and checked against deploy::kShippedKeyFile in the output
            // folder. A read error leaves its message as the shown text.
            state_ = network::Net().ReadRollout(path, outputFolder_ + deploy::kShippedKeyFile);
        } catch (const std::exception& e) {
            state_.text = e.what();
        }
        // An unsigned release gets this explanation instead of any other text.
        if (!state_.signedRelease)
            state_.text = "Not signed: the share can be set once the project signs this update.";
    }
    lblRollout_->setText(Q(state_.text));
    // Changes need both a readable rollout and the project's key file; without either the share
    // field and both buttons are disabled.
    const bool changeable = state_.known && !keyFile_.empty();
    cbRelease_->setEnabled(cbRelease_->count() > 0);
    cbShare_->setEnabled(changeable);
    btnSetShare_->setEnabled(changeable);
    btnHalt_->setEnabled(changeable);
    // The button toggles: it offers Resume for a halted release and Halt otherwise.
    btnHalt_->setText(state_.known && state_.rollout.halted ? "&Resume" : "&Halt");
    btnHalt_->setToolTip(state_.known && state_.rollout.halted
                             ? "Lets the release go on to its share of users' copies."
                             : "Stops the release: no user's copy installs it until it is resumed.");
    if (state_.known) {
        try {
            // A share that cannot be turned into text empties the field instead of leaving the
            // previous release's value.
            cbShare_->setEditText(Q(network::Net().ShareText(state_.rollout.share)));
        } catch (const std::exception&) {
            cbShare_->setEditText({});
        }
    }
}

void RolloutPanel::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The combo box's line edit has the focus while typing, so the test uses isAncestorOf and not
    // a direct comparison.
    if (enter && cbShare_->isAncestorOf(focusWidget())) {
        event->accept();
        SetShare();
        return;
    }
    QGroupBox::keyPressEvent(event);
}

void RolloutPanel::SetShare()
{
    // Return can reach here while the panel is disabled, so the button state is the guard.
    if (!btnSetShare_->isEnabled())
        return;
    std::string text = cbShare_->currentText().trimmed().toStdString();
    // "10" is taken as "10%": the field is about percent only.
    if (!text.empty() && text.back() != '%')
        text += '%';
    // Starts from the current rollout so only the share changes and the halted flag is kept.
    sign::Rollout rollout = state_.rollout;
    try {
        rollout.share = network::Net().ParseShare(text);
    } catch (const std::exception& e) {
        // After the warning the text is selected again so the user can retype it at once.
        prompter_.Message(platform::MsgKind::Warning, "Vellum", e.what(), platform::MsgButtons::Ok);
        cbShare_->setFocus();
        cbShare_->lineEdit()->selectAll();
        return;
    }
    Apply(rollout);
}

void RolloutPanel::HaltOrResume()
{
    sign::Rollout rollout = state_.rollout;
    // Flips only the halted flag and keeps the current share.
    rollout.halted = !rollout.halted;
    Apply(rollout);
}

void RolloutPanel::Apply(const sign::Rollout& rollout)
{
    // The name is read before the write so the error message names the release the user acted on.
    const std::string name = cbRelease_->currentText().toStdString();
    try {
        network::Net().WriteRollout(ServerFile(), keyFile_, rollout);
    } catch (const std::exception& e) {
        prompter_.Message(platform::MsgKind::Error, "Vellum",
                          "The rollout of " + name + " is unchanged: " + std::string(e.what()), platform::MsgButtons::Ok);
    }
    // Refresh runs after success and after failure alike, so the panel always shows what the files
    // now hold.
    Refresh();
}

}  // namespace vellum::manager
