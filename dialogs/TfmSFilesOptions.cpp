// The options page: what an external setup runs and expects, and how files of the same size are
// treated.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <array>
#include <string_view>

#include "dialogs/DigitKeys.h"
#include "dialogs/TfmSFiles.h"
#include "dialogs/TfmSFilesWidgets.h"

namespace vellum::dialogs {

namespace {

using gui::NewEdit;
using gui::NewLabel;
using gui::Q;

constexpr int kExternalSetup = 1;

// The forms a setup program takes: ".exe", and the Linux installers. Compared case-sensitively.
constexpr std::array<std::string_view, 4> kSetupExtensions = {".exe", ".sh", ".run", ".AppImage"};

// The part of a listed file after its last folder separator ("/", "\" or a drive's ":").
std::string FileNamePart(const std::string& file) { return file.substr(file.find_last_of("/\\:") + 1); }

bool IsSetupProgram(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string_view extension = std::string_view(name).substr(dot);
    for (std::string_view setup : kSetupExtensions)
        if (extension == setup)
            return true;
    return false;
}

}  // namespace

QWidget* TfmSFiles::BuildOptionsPage()
{
    auto* page = new QWidget;
    page->setObjectName("psOptions");
    page->setFocusPolicy(Qt::StrongFocus);

    QLabel* label23 = NewLabel("Label23", "File Name:", page);
    fileNames_[3] = sfiles::NewBoldLabel("lblFName4", "", page);
    QLabel* label28 = NewLabel("Label28", "Execute:", page);
    eOptions2_ = sfiles::NewList("eOptions2", {" None"}, page);
    QLabel* label29 = NewLabel("Label29", "Params:", page);
    eOptions3_ = NewEdit("eOptions3", page);
    QLabel* label31 = NewLabel("Label31", "Exit Code:", page);
    eOptions5_ = NewEdit("eOptions5", page);
    eOptions5_->setText("0");
    eOptions5_->setMaximumWidth(110);
    TakeDigitKeysOnly(eOptions5_);
    QLabel* label14 = NewLabel("Label14", "Default: 0", page);
    cbCloseVL_ = new QCheckBox("Close Vellum", page);
    cbCloseVL_->setObjectName("cbCloseVL");
    cbCloseVL_->setEnabled(false);
    QLabel* label30 = NewLabel("Label30", "Misc Files:", page);
    eOptions4_ = sfiles::NewList("eOptions4", {" Always Download", " Only If Size Different"}, page);

    QGridLayout* grid = sfiles::NewPageGrid(page);
    grid->addWidget(label23, 0, 0);
    grid->addWidget(fileNames_[3], 0, 1, 1, 3);
    grid->addWidget(label28, 1, 0);
    grid->addWidget(eOptions2_, 1, 1, 1, 2);
    grid->addWidget(label29, 2, 0);
    grid->addWidget(eOptions3_, 2, 1, 1, 3);
    grid->addWidget(label31, 3, 0);
    grid->addWidget(eOptions5_, 3, 1);
    grid->addWidget(label14, 3, 2);
    grid->addWidget(cbCloseVL_, 4, 1, 1, 3);
    grid->addWidget(label30, 5, 0);
    grid->addWidget(eOptions4_, 5, 1, 1, 2);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(6, 1);
    return page;
}

void TfmSFiles::ResetOptionsPage()
{
    eOptions2_->clear();
    eOptions2_->addItem(" None");
    eOptions2_->setCurrentIndex(0);
    eOptions3_->clear();
    eOptions4_->setCurrentIndex(0);
    eOptions5_->setText("0");
}

void TfmSFiles::ApplyExternalSetupRule()
{
    const bool external = cbUpdateMethod_->currentIndex() == kExternalSetup;
    for (QWidget* w : {static_cast<QWidget*>(cbCloseVL_), static_cast<QWidget*>(eOptions2_),
                       static_cast<QWidget*>(eOptions3_), static_cast<QWidget*>(eOptions5_)})
        w->setEnabled(external);
}

// Rebuilt on every entry from the version page: " None", then each listed setup program by its
// file name; the program a loaded file names is selected again.
void TfmSFiles::RebuildExecuteList()
{
    eOptions2_->clear();
    eOptions2_->addItem(" None");
    eOptions2_->setCurrentIndex(0);
    for (int i = 0; i < gridView1_->topLevelItemCount(); ++i) {
        const std::string name = FileNamePart(gridView1_->topLevelItem(i)->text(0).toStdString());
        if (!IsSetupProgram(name))
            continue;
        eOptions2_->addItem(Q(" " + name));
        if (loaded_ && name == loadedExeFile_)
            eOptions2_->setCurrentIndex(eOptions2_->count() - 1);
    }
}

}  // namespace vellum::dialogs
