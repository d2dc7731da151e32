// The version page: date stamp, version number and the message shown with the update question.
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dialogs/TfmSFiles.h"
#include "dialogs/TfmSFilesWidgets.h"

namespace vellum::dialogs {

namespace {

using gui::NewEdit;
using gui::NewLabel;

// Generate's idea of "now", replaceable so that tests can set the clock.
std::function<QDateTime()>& ClockSource()
{
    // Empty until SetClock gives it a function; the static lives for the whole program and is
    // shared by every dialog.
    static std::function<QDateTime()> source;
    return source;
}

}  // namespace

// An empty function sends Generate back to the system clock, because Generate tests the function
// before calling it.
void TfmSFiles::SetClock(std::function<QDateTime()> clock) { ClockSource() = std::move(clock); }

// Builds the page's controls, all parented to the page, on a four-row grid: file name, then date
// with Generate beside it, then number, then the message spanning columns 1 and 2.
QWidget* TfmSFiles::BuildVersionPage()
{
    auto* page = new QWidget;
    page->setObjectName("psVersion");

    QLabel* label13 = NewLabel("Label13", "File Name:", page);
    fileNames_[2] = sfiles::NewBoldLabel("lblFName3", "", page);
    QLabel* label15 = NewLabel("Label15", "Version Date:", page);
    eVersion1_ = NewEdit("eVersion1", page);
    auto* lvGenerate = new QPushButton("&Generate", page);
    lvGenerate->setObjectName("lvGenerate");
    QLabel* label16 = NewLabel("Label16", "Version Number: ", page);
    eVersion2_ = NewEdit("eVersion2", page);
    QLabel* label22 = NewLabel("Label22", "Message:", page);
    eVersion3_ = new QPlainTextEdit(page);
    eVersion3_->setObjectName("eVersion3");
    // Tab leaves the message box instead of inserting a tab character.
    eVersion3_->setTabChangesFocus(true);

    QGridLayout* grid = sfiles::NewPageGrid(page);
    grid->addWidget(label13, 0, 0);
    grid->addWidget(fileNames_[2], 0, 1, 1, 2);
    grid->addWidget(label15, 1, 0);
    grid->addWidget(eVersion1_, 1, 1);
    grid->addWidget(lvGenerate, 1, 2);
    grid->addWidget(label16, 2, 0);
    grid->addWidget(eVersion2_, 2, 1);
    grid->addWidget(label22, 3, 0, Qt::AlignTop);
    grid->addWidget(eVersion3_, 3, 1, 1, 2);
    // Column 1 and the message row take the spare space, so the fields widen and the message grows
    // with the dialog.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);

    connect(eVersion1_, &QLineEdit::textChanged, this, &TfmSFiles::ApplyVersionRule);
    connect(eVersion2_, &QLineEdit::textChanged, this, &TfmSFiles::ApplyVersionRule);
    connect(lvGenerate, &QPushButton::clicked, this, &TfmSFiles::Generate);
    return page;
}

void TfmSFiles::ApplyVersionRule()
{
    // Only on the version page: Next needs a date or a number, either one, with surrounding blanks
    // ignored; when both are empty, Next is disabled.
    if (page_ == kVersion)
        btnNext_->setEnabled(!eVersion1_->text().trimmed().isEmpty() || !eVersion2_->text().trimmed().isEmpty());
}

void TfmSFiles::Generate()
{
    // Setting the text fires textChanged, so ApplyVersionRule runs and Next becomes enabled.
    const auto& clock = ClockSource();
    // The focus stays on the button, so that Tab goes on from there.
    eVersion1_->setText((clock ? clock() : QDateTime::currentDateTime()).toString("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace vellum::dialogs
