/*
 * Builds the server file dialog's options page: the listed file that runs as a setup program, its
 * parameters and exit code, the Close Vellum option, and how misc files are downloaded. Load keeps
 * the stored setup file name in loadedExeFile_ without touching the execute list.
 * RebuildExecuteList later fills the list from the update's files and selects that name when it
 * appears. SetExternalSetup enables the setup controls only for the external setup method.
 */
#include "dialogs/SFilesOptionsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <array>
#include <string_view>

#include "dialogs/DigitKeys.h"
#include "dialogs/TfmSFilesWidgets.h"
#include "model/Text.h"
#include "model/TvlServer.h"

namespace vellum::dialogs::sfiles {

namespace {

using gui::NewEdit;
using gui::NewLabel;
using gui::Q;

// The forms a setup program takes: ".exe", and the Linux installers. Compared case-sensitively.
constexpr std::array<std::string_view, 4> kSetupExtensions = {".exe", ".sh", ".run", ".AppImage"};

// The part of a listed file after its last folder separator ("/", "\" or a drive's ":").
std::string FileNamePart(const std::string& file) { return file.substr(file.find_last_of("/\\:") + 1); }

// Only the text from the last dot is compared, case-sensitively. For example, "pack.tar.sh"
// counts, while "SETUP.EXE" and a name without a dot do not.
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

OptionsPage::OptionsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName("psOptions");
    setFocusPolicy(Qt::StrongFocus);
    fileName_ = NewBoldLabel("lblFName4", "", this);
    executeList_ = NewList("eOptions2", {" None"}, this);
    paramsEdit_ = NewEdit("eOptions3", this);
    exitCodeEdit_ = NewEdit("eOptions5", this);
    exitCodeEdit_->setText("0");
    exitCodeEdit_->setMaximumWidth(110);
    TakeDigitKeysOnly(exitCodeEdit_);
    closeBox_ = new QCheckBox("Close Vellum", this);
    closeBox_->setObjectName("cbCloseVL");
    // The box stays disabled until SetExternalSetup(true).
    closeBox_->setEnabled(false);
    miscList_ = NewList("eOptions4", {" Always Download", " Only If Size Different"}, this);

    QGridLayout* grid = NewPageGrid(this);
    grid->addWidget(NewLabel("Label23", "File Name:", this), 0, 0);
    grid->addWidget(fileName_, 0, 1, 1, 3);
    grid->addWidget(NewLabel("Label28", "Execute:", this), 1, 0);
    grid->addWidget(executeList_, 1, 1, 1, 2);
    grid->addWidget(NewLabel("Label29", "Params:", this), 2, 0);
    grid->addWidget(paramsEdit_, 2, 1, 1, 3);
    grid->addWidget(NewLabel("Label31", "Exit Code:", this), 3, 0);
    grid->addWidget(exitCodeEdit_, 3, 1);
    grid->addWidget(NewLabel("Label14", "Default: 0", this), 3, 2);
    grid->addWidget(closeBox_, 4, 1, 1, 3);
    grid->addWidget(NewLabel("Label30", "Misc Files:", this), 5, 0);
    grid->addWidget(miscList_, 5, 1, 1, 2);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(6, 1);
}

void OptionsPage::Reset()
{
    // Cleared so that a rebuild after a reset selects None.
    loadedExeFile_.clear();
    executeList_->clear();
    executeList_->addItem(" None");
    executeList_->setCurrentIndex(0);
    paramsEdit_->clear();
    miscList_->setCurrentIndex(0);
    exitCodeEdit_->setText("0");
}

void OptionsPage::Load(const TvlServer& server)
{
    paramsEdit_->setText(Q(server.ExtractParams));
    const int misc = static_cast<int>(server.MiscFilesUpgrade);
    // A stored value beyond the list falls back to Always Download.
    miscList_->setCurrentIndex(misc < miscList_->count() ? misc : 0);
    exitCodeEdit_->setText(QString::number(server.ExitCode));
    closeBox_->setChecked(server.CloseVellum);
    // Only remembered here. The list shows it after the next RebuildExecuteList.
    loadedExeFile_ = server.ExeFile;
}

void OptionsPage::Fill(TvlServer& server) const
{
    // Index 0 is " None" and stores an empty name. Otherwise the item is trimmed of its leading
    // blank.
    server.ExeFile = executeList_->currentIndex() > 0 ? gui::Trimmed(executeList_->currentText()) : std::string();
    server.ExtractParams = gui::Trimmed(paramsEdit_->text());
    server.MiscFilesUpgrade = static_cast<TvlMiscFilesUpgradeBehavior>(miscList_->currentIndex());
    server.CloseVellum = closeBox_->isChecked();
}

void OptionsPage::SetFileName(const QString& name) { fileName_->setText(name); }

// The execute list is enabled only for an external setup. Otherwise the focus goes to the misc
// list.
void OptionsPage::FocusFirst() { (executeList_->isEnabled() ? static_cast<QWidget*>(executeList_) : miscList_)->setFocus(); }

void OptionsPage::SetExternalSetup(bool external)
{
    for (QWidget* w : {static_cast<QWidget*>(closeBox_), static_cast<QWidget*>(executeList_),
                       static_cast<QWidget*>(paramsEdit_), static_cast<QWidget*>(exitCodeEdit_)})
        w->setEnabled(external);
}

void OptionsPage::RebuildExecuteList(const std::vector<std::string>& files)
{
    // Each rebuild starts again from None. If several listed files share the loaded name, the last
    // one stays selected.
    executeList_->clear();
    executeList_->addItem(" None");
    executeList_->setCurrentIndex(0);
    for (const std::string& file : files) {
        // With no separator, find_last_of returns npos, and npos + 1 wraps to 0, which keeps the
        // whole name. For example, "bin/setup.exe" gives "setup.exe" and "C:setup.sh" gives
        // "setup.sh".
        const std::string name = FileNamePart(file);
        if (!IsSetupProgram(name))
            continue;
        executeList_->addItem(Q(" " + name));
        if (!loadedExeFile_.empty() && name == loadedExeFile_)
            executeList_->setCurrentIndex(executeList_->count() - 1);
    }
}

}  // namespace vellum::dialogs::sfiles
