/*
 * Edits the version fields of a TvlServer. Load copies its date, number and upgrade message into
 * three editors, Fill writes them back trimmed, and Reset empties them. Editing the date or the
 * number emits versionChanged, and HasVersion tells whether either field holds more than blanks.
 * Generate stamps the date field from the clock set through SetClock, or from the system clock
 * when none is set.
 */
#include "dialogs/SFilesVersionPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dialogs/TfmSFilesWidgets.h"
#include "model/Text.h"
#include "model/TvlServer.h"

namespace vellum::dialogs::sfiles {

namespace {

using gui::NewEdit;
using gui::NewLabel;
using gui::Q;

}  // namespace

VersionPage::VersionPage(QWidget* parent) : QWidget(parent)
{
    setObjectName("psVersion");
    fileName_ = NewBoldLabel("lblFName3", "", this);
    dateEdit_ = NewEdit("eVersion1", this);
    auto* generate = new QPushButton("&Generate", this);
    generate->setObjectName("lvGenerate");
    numberEdit_ = NewEdit("eVersion2", this);
    messageEdit_ = new QPlainTextEdit(this);
    messageEdit_->setObjectName("eVersion3");
    // Without this, Tab would insert a tab character into the message instead of moving on.
    messageEdit_->setTabChangesFocus(true);

    QGridLayout* grid = NewPageGrid(this);
    grid->addWidget(NewLabel("Label13", "File Name:", this), 0, 0);
    grid->addWidget(fileName_, 0, 1, 1, 2);
    grid->addWidget(NewLabel("Label15", "Version Date:", this), 1, 0);
    grid->addWidget(dateEdit_, 1, 1);
    grid->addWidget(generate, 1, 2);
    grid->addWidget(NewLabel("Label16", "Version Number: ", this), 2, 0);
    grid->addWidget(numberEdit_, 2, 1);
    grid->addWidget(NewLabel("Label22", "Message:", this), 3, 0, Qt::AlignTop);
    grid->addWidget(messageEdit_, 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);

    // Fires on every keystroke, whether typed or set by Load, Reset or Generate.
    connect(dateEdit_, &QLineEdit::textChanged, this, &VersionPage::versionChanged);
    connect(numberEdit_, &QLineEdit::textChanged, this, &VersionPage::versionChanged);
    connect(generate, &QPushButton::clicked, this, &VersionPage::Generate);
}

void VersionPage::Reset()
{
    dateEdit_->clear();
    numberEdit_->clear();
    messageEdit_->clear();
}

void VersionPage::Load(const TvlServer& server)
{
    dateEdit_->setText(Q(server.VersionDate));
    numberEdit_->setText(Q(server.VersionNumber));
    // The stored message breaks lines with CR LF, the editor with LF alone, and Fill turns them
    // back.
    messageEdit_->setPlainText(Q(server.UpgradeMsg).replace("\r\n", "\n"));
}

void VersionPage::Fill(TvlServer& server) const
{
    server.VersionDate = gui::Trimmed(dateEdit_->text());
    server.VersionNumber = gui::Trimmed(numberEdit_->text());
    server.UpgradeMsg = gui::Trimmed(messageEdit_->toPlainText().replace("\n", "\r\n"));
}

void VersionPage::SetFileName(const QString& name) { fileName_->setText(name); }

void VersionPage::FocusFirst()
{
    dateEdit_->setFocus();
    dateEdit_->selectAll();
}

bool VersionPage::HasVersion() const
{
    // Either field counts on its own. A field of spaces only counts as empty.
    return !dateEdit_->text().trimmed().isEmpty() || !numberEdit_->text().trimmed().isEmpty();
}

// Writes a four-digit year, then month, day and a 24-hour time, replacing whatever the date field
// held.
void VersionPage::Generate()
{
    // The focus stays on the button, so that Tab goes on from there.
    dateEdit_->setText((clock_ ? clock_() : QDateTime::currentDateTime()).toString("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace vellum::dialogs::sfiles
