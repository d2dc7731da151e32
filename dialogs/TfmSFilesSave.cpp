// Finish: the controls into the shared server information object, and the object into its file.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <climits>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>

#include "dialogs/TfmSFiles.h"
#include "model/Scramble.h"
#include "model/Text.h"
#include "model/TvlServer.h"
#include "platform/ModelFile.h"
#include "platform/Prompter.h"

namespace vellum::dialogs {

namespace {

std::string Trimmed(const QString& text) { return TrimText(text.toStdString()); }

void ShowError(const std::string& text)
{
    platform::CurrentPrompter().Message(platform::MsgKind::Error, "Vellum", text, platform::MsgButtons::Ok);
}

// A whole decimal number from `lowest` to `highest`, or the message that refuses the text.
std::optional<long long> ToInteger(const QString& field, long long lowest, long long highest)
{
    const QString text = field.trimmed();
    bool number = false;
    const long long value = text.toLongLong(&number, 10);
    if (!number || value < lowest || value > highest) {
        ShowError("'" + text.toStdString() + "' is not a valid integer value");
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Every check comes before the first change: a refused Finish leaves the shared object and the
// file as they were, and the dialog on the options page with Finish enabled.
bool TfmSFiles::Finish()
{
    if (!server_)
        return false;
    const std::string path = TargetPath();
    if (path.empty()) {
        ShowError("Cannot create file " + target_.outputFolder + target_.fileName +
                  ": a server information file name cannot name a folder.");
        return false;
    }
    const std::optional<long long> port = ToInteger(nEdit1_->text(), INT32_MIN, INT32_MAX);
    if (!port)
        return false;
    // The exit code is stored unsigned and shown so when loaded: the whole unsigned range is
    // taken, so that a loaded file is saved again as it was.
    const std::optional<long long> exitCode = ToInteger(eOptions5_->text(), INT32_MIN, UINT32_MAX);
    if (!exitCode)
        return false;

    TvlServer& server = *server_;
    server.Protocol = Trimmed(cbLocation1_->currentText());
    server.FilePath = Trimmed(tEdit3_->text());
    server.Port = static_cast<std::int32_t>(*port);
    server.Login = cbLogin_->isChecked();
    server.UserID = Trimmed(tEdit4_->text());
    server.Password = ScrambleText(Trimmed(tEdit5_->text()));
    server.VersionDate = Trimmed(eVersion1_->text());
    server.VersionNumber = Trimmed(eVersion2_->text());
    server.UpgradeMsg = Trimmed(eVersion3_->toPlainText().replace("\n", "\r\n"));
    server.UpgradeMethod = static_cast<TvlUpgradeMethod>(cbUpdateMethod_->currentIndex());
    server.ExeFile = eOptions2_->currentIndex() > 0 ? Trimmed(eOptions2_->currentText()) : std::string();
    server.ExtractParams = Trimmed(eOptions3_->text());
    server.MiscFilesUpgrade = static_cast<TvlMiscFilesUpgradeBehavior>(eOptions4_->currentIndex());
    server.ExitCode = static_cast<std::uint32_t>(*exitCode);
    server.CloseVellum = cbCloseVL_->isChecked();
    server.SecurityCode = target_.securityStamp;
    server.ServerFiles.Clear();
    for (int i = 0; i < gridView1_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = gridView1_->topLevelItem(i);
        TServerFile& file = server.ServerFiles.Add();
        file.FileName = row->text(0).toStdString();
        file.TargetDir = static_cast<TvlTargetDir>(row->text(2).toInt());
        file.SubDir = row->text(3).toStdString();
        file.FileSize = row->text(4).toInt();
    }

    // The output folder is made one level deep: its parent, the manager's folder, exists.
    std::error_code ignored;
    std::filesystem::create_directory(target_.outputFolder, ignored);
    try {
        platform::SaveModelFile(path, server);
    } catch (const std::exception& e) {
        ShowError(e.what());
        return false;
    }
    return true;
}

}  // namespace vellum::dialogs
