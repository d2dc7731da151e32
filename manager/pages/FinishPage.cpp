/*
 * Builds the finish page: a read-only panel for the instructions, the rollout panel below it, and
 * a row with the signing and media-expiry boxes and the deployment button. The boxes and the
 * button only emit signals; the setters block those signals, so state loaded from outside does not
 * echo back. The media-expiry box is enabled only while signing is on. StartDeployment creates the
 * deployment window at the first check and reuses it afterwards.
 */
#include "manager/pages/FinishPage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "manager/pages/DeploymentWindow.h"
#include "manager/pages/RolloutPanel.h"

namespace vellum::manager {

FinishPage::FinishPage(platform::Prompter& prompter, QWidget* parent) : QWidget(parent)
{
    auto* panel = new QFrame(this);
    panel->setObjectName("FlipPanel1");
    panel->setFrameShape(QFrame::StyledPanel);
    RichEdit1_ = new QTextEdit(panel);
    RichEdit1_->setObjectName("RichEdit1");
    // Shown only: read-only and out of the tab order, yet it scrolls and its paths can be
    // selected and copied with the mouse.
    RichEdit1_->setReadOnly(true);
    RichEdit1_->setFocusPolicy(Qt::NoFocus);
    RichEdit1_->setAcceptRichText(false);
    RichEdit1_->setFrameShape(QFrame::NoFrame);
    RichEdit1_->setLineWrapMode(QTextEdit::WidgetWidth);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->addWidget(RichEdit1_);

    cbSign_ = new QCheckBox("Sign updates", this);
    cbSign_->setObjectName("cbSign");
    cbSign_->setToolTip("Signs every server update with the project's key; users' copies check each update "
                        "against vl.pub before installing it.");
    // Both boxes start checked, so the media-expiry box starts enabled, which matches signing
    // being on.
    cbSign_->setChecked(true);
    cbMediaExpiry_ = new QCheckBox("Refuse expired timestamps on offline media", this);
    cbMediaExpiry_->setObjectName("cbMediaExpiry");
    cbMediaExpiry_->setToolTip("Updates read from a folder (file:) must carry a timestamp that has not expired, as "
                               "updates from a server must. Turn it off for media that cannot be signed again, "
                               "such as a DVD.");
    cbMediaExpiry_->setChecked(true);
    // This keeps the media-expiry box usable only while signing is checked, for changes made by
    // the user.
    connect(cbSign_, &QCheckBox::toggled, cbMediaExpiry_, &QWidget::setEnabled);
    connect(cbMediaExpiry_, &QCheckBox::toggled, this, &FinishPage::mediaExpiryChanged);
    btnCheckDeployment_ = new QPushButton("Check &Deployment", this);
    btnCheckDeployment_->setObjectName("btnCheckDeployment");
    btnCheckDeployment_->setToolTip("Fetches the deployed files from the server and compares them with yours.");
    connect(cbSign_, &QCheckBox::toggled, this, &FinishPage::signingChanged);
    connect(btnCheckDeployment_, &QPushButton::clicked, this, &FinishPage::checkDeploymentClicked);

    // The two switches one above the other: side by side they widen the page past its area.
    auto* switches = new QVBoxLayout;
    switches->addWidget(cbSign_);
    switches->addWidget(cbMediaExpiry_);
    auto* row = new QHBoxLayout;
    row->addLayout(switches);
    row->addStretch(1);
    row->addWidget(btnCheckDeployment_);

    rollout_ = new RolloutPanel(prompter, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(panel, 1);
    layout->addWidget(rollout_);
    layout->addLayout(row);
}

void FinishPage::Clear() { RichEdit1_->clear(); }

bool FinishPage::Signing() const { return cbSign_->isChecked(); }

void FinishPage::SetSigning(bool on)
{
    // The blocker also silences the toggled connection to setEnabled, so the enabled state is set
    // by hand on the next lines.
    const QSignalBlocker quiet(cbSign_);
    cbSign_->setChecked(on);
    cbMediaExpiry_->setEnabled(on);
}

bool FinishPage::MediaExpiry() const { return cbMediaExpiry_->isChecked(); }

void FinishPage::SetMediaExpiry(bool on)
{
    // This only changes the check; whether the box is enabled still follows signing.
    const QSignalBlocker quiet(cbMediaExpiry_);
    cbMediaExpiry_->setChecked(on);
}

void FinishPage::ShowInstructions(const std::vector<TextLine>& lines)
{
    RichEdit1_->clear();
    QTextCursor cursor(RichEdit1_->document());
    QTextCharFormat plain;
    plain.setFontWeight(QFont::Normal);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The cleared document already holds one empty block, so a block is added only before the
        // second and later lines: 3 lines give 2 new blocks and 3 paragraphs.
        if (i > 0)
            cursor.insertBlock(QTextBlockFormat(), plain);
        for (const TextRun& run : lines[i])
            cursor.insertText(QString::fromStdString(run.text), run.bold ? bold : plain);
    }
    // The cursor goes back to the start so that the view opens at the top of the text rather than
    // its end.
    RichEdit1_->moveCursor(QTextCursor::Start);
}

void FinishPage::StartDeployment(const vellum::TInfoFiles& entries, vellum::deploy::DeploymentSetup setup)
{
    // The window is a child of the page and is kept after its first use; a later check reuses it,
    // and its job cancels a check still running.
    if (!deployment_)
        deployment_ = new DeploymentWindow(this);
    deployment_->Start(entries, std::move(setup));
    // Show, raise and activate together bring a window that already exists, maybe hidden or behind
    // the manager, to the front.
    deployment_->show();
    deployment_->raise();
    deployment_->activateWindow();
}

}  // namespace vellum::manager
