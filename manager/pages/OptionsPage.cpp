/*
 * Holds two option check boxes, both checked by default, a "Check Now" button and a wrapping note
 * label. Toggles and clicks are passed on as the page's signals, and the owner reads and writes
 * the boxes through HelpBubble, CheckUpdates and SetOptions.
 */
#include "manager/pages/OptionsPage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vellum::manager {

OptionsPage::OptionsPage(QWidget* parent) : QWidget(parent)
{
    cbHelpBubble_ = new QCheckBox("Show Help bubble", this);
    cbHelpBubble_->setObjectName("cbHelpBubble");
    cbHelpBubble_->setChecked(true);
    cbCheckUpdates_ = new QCheckBox("Check for updates", this);
    cbCheckUpdates_->setObjectName("cbCheckUpdates");
    cbCheckUpdates_->setChecked(true);
    button1_ = new QPushButton("C&heck Now", this);
    button1_->setObjectName("Button1");
    lSelfUpdate_ = new QLabel(this);
    lSelfUpdate_->setObjectName("lSelfUpdate");
    lSelfUpdate_->setWordWrap(true);
    // toggled fires only when the state really changes, so SetOptions with the current values
    // emits no optionChanged.
    connect(cbHelpBubble_, &QCheckBox::toggled, this, &OptionsPage::optionChanged);
    connect(cbCheckUpdates_, &QCheckBox::toggled, this, &OptionsPage::optionChanged);
    // The page does no checking itself; the click is only passed on as checkNowClicked.
    connect(button1_, &QPushButton::clicked, this, &OptionsPage::checkNowClicked);

    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(cbCheckUpdates_);
    checkRow->addSpacing(12);
    checkRow->addWidget(button1_);
    checkRow->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    column->addWidget(cbHelpBubble_);
    column->addLayout(checkRow);
    column->addWidget(lSelfUpdate_);
    column->addStretch(1);
}

bool OptionsPage::HelpBubble() const { return cbHelpBubble_->isChecked(); }

bool OptionsPage::CheckUpdates() const { return cbCheckUpdates_->isChecked(); }

// Each box that changes emits optionChanged through the connections above, just as a click would.
void OptionsPage::SetOptions(bool helpBubble, bool checkUpdates)
{
    cbHelpBubble_->setChecked(helpBubble);
    cbCheckUpdates_->setChecked(checkUpdates);
}

// Set as plain or rich text by QLabel's own detection; the label wraps long notes.
void OptionsPage::SetSelfUpdateNote(const std::string& text) { lSelfUpdate_->setText(QString::fromStdString(text)); }

}  // namespace vellum::manager
