// Finish: the controls into the shared server information object, the object into its file, and
// the update's signature beside it when the project signs.
#include <QLineEdit>
#include <QPushButton>
#include <climits>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>

#include "dialogs/SFilesLocationPage.h"
#include "dialogs/SFilesOptionsPage.h"
#include "dialogs/SFilesUpdateFilesPage.h"
#include "dialogs/SFilesVersionPage.h"
#include "dialogs/TfmSFiles.h"
#include "model/ObjectStream.h"
#include "model/TvlServer.h"
#include "payloads/network/Network.h"
#include "platform/AtomicFile.h"
#include "platform/Prompter.h"
#include "platform/SaveModelFile.h"

namespace vellum::dialogs {

namespace {

void ShowError(platform::Prompter& prompter, const std::string& text)
{
    prompter.Message(platform::MsgKind::Error, "Vellum", text, platform::MsgButtons::Ok);
}

// What Finish refuses until the publisher corrects it.
void Refuse(platform::Prompter& prompter, const std::string& text)
{
    prompter.Message(platform::MsgKind::Warning, "Vellum", text, platform::MsgButtons::Ok);
}

// The whole decimal number the field holds, from `lowest` to `highest`; nothing when it holds none.
std::optional<long long> ToInteger(const QLineEdit* field, long long lowest, long long highest)
{
    bool number = false;
    const long long value = field->text().trimmed().toLongLong(&number, 10);
    if (!number || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// The signature, made before anything is written: of the very bytes the server information file
// will hold, with the files found in `folder`.
std::optional<std::string> PrepareSigning(const TvlServer& server, const std::string& folder, const std::string& keyFile,
                                          const std::string& channel, platform::Prompter& prompter)
{
    if (folder.empty()) {
        Refuse(prompter, "This update is signed, and signing reads its files from your computer. Enter the Local "
                         "Folder that holds this update's files on the first page.");
        return std::nullopt;
    }
    for (int i = 0; i < server.ServerFiles.Count(); ++i) {
        const std::string& name = server.ServerFiles.Item(i).FileName;
        std::error_code ec;
        std::string local;
        try {
            local = network::Net().LocalFilePath(folder, name);
        } catch (const std::exception& e) {
            Refuse(prompter, e.what());
            return std::nullopt;
        }
        if (!std::filesystem::is_regular_file(local, ec)) {
            Refuse(prompter, "Cannot sign this update: the file " + name + " is missing in the local folder " + folder +
                                 ". Copy the update's files there, or enter the folder that holds them.");
            return std::nullopt;
        }
    }
    try {
        const Bytes bytes = WriteObjectStream(server);
        return network::Net().SignatureText(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), folder, keyFile, channel);
    } catch (const std::exception& e) {
        ShowError(prompter, std::string("Cannot sign this update: ") + e.what());
        return std::nullopt;
    }
}

}  // namespace

void TfmSFiles::FillServer(TvlServer& server, std::int32_t port, std::uint32_t exitCode) const
{
    location_->Fill(server);
    server.Port = port;
    version_->Fill(server);
    options_->Fill(server);
    server.ExitCode = exitCode;
    server.SecurityCode = target_.securityStamp;
    files_->Fill(server.ServerFiles);
}

// A field that holds no number: its page is shown with the field focused and the text
// selected, and the message names the field by its caption.
void TfmSFiles::RefuseNumber(int page, QLineEdit* field, const char* caption)
{
    ShowPage(page);
    backButton_->setEnabled(page > kLocation);
    nextButton_->setText(page == kOptions ? kFinishCaption : kNextCaption);
    nextButton_->setEnabled(true);
    field->setFocus();
    field->selectAll();
    Refuse(prompter_,
           std::string(caption) + ": '" + field->text().trimmed().toStdString() + "' is not a valid integer value");
}

// Every check comes before the first change: a refused Finish leaves the shared object and the
// files as they were, and the dialog on the options page with Finish enabled.
bool TfmSFiles::Finish()
{
    if (!server_)
        return false;
    const std::string path = TargetPath();
    if (path.empty()) {
        ShowError(prompter_, "Cannot create file " + target_.outputFolder + target_.fileName +
                                 ": a server information file name cannot name a folder.");
        return false;
    }
    const std::optional<long long> port = ToInteger(location_->PortEdit(), INT32_MIN, INT32_MAX);
    if (!port) {
        RefuseNumber(kLocation, location_->PortEdit(), "Port");
        return false;
    }
    // The exit code is stored unsigned and shown so when loaded: the whole unsigned range is
    // taken, so that a loaded file is saved again as it was.
    const std::optional<long long> exitCode = ToInteger(options_->ExitCodeEdit(), INT32_MIN, UINT32_MAX);
    if (!exitCode) {
        RefuseNumber(kOptions, options_->ExitCodeEdit(), "Exit Code");
        return false;
    }

    TvlServer written;
    FillServer(written, static_cast<std::int32_t>(*port), static_cast<std::uint32_t>(*exitCode));
    // A redirection lists web addresses, not files of this computer: there is nothing to sign.
    std::optional<std::string> signature;
    if (!target_.keyFile.empty() && !location_->Redirect()) {
        signature = PrepareSigning(written, location_->LocalFolder(), target_.keyFile, target_.channel, prompter_);
        if (!signature)
            return false;
    }

    // The output folder is made one level deep: its parent, the manager's folder, exists.
    std::error_code ignored;
    std::filesystem::create_directory(target_.outputFolder, ignored);
    try {
        platform::SaveModelFile(path, written);
    } catch (const std::exception& e) {
        ShowError(prompter_, e.what());
        return false;
    }
    FillServer(*server_, written.Port, written.ExitCode);
    if (target_.keepLocalFolder)
        target_.keepLocalFolder(location_->FileProtocol() || location_->Redirect() ? std::string()
                                                                                : location_->LocalFolder());
    if (signature) {
        std::string error;
        if (!platform::WriteFileAtomically(network::Net().SignaturePath(path), *signature, &error)) {
            // The file is written; its old signature no longer matches it and users refuse it
            // until the update is signed again.
            ShowError(prompter_, "The update is saved but its signature could not be written: " + error);
            return true;
        }
        try {
            // A first timestamp: the publisher's timer signs it again before it expires.
            network::Net().WriteTimestamp(path, target_.keyFile, Now());
        } catch (const std::exception& e) {
            ShowError(prompter_, "The update is signed but its timestamp could not be written: " + std::string(e.what()));
        }
        if (!target_.projectFile.empty())
            RecordRelease(path);
    }
    return true;
}

// The patches from earlier versions are a saving, not a condition: without them users' copies
// fetch the update's files whole, as they always could.
void TfmSFiles::RecordRelease(const std::string& path)
{
    try {
        network::Net().RecordRelease(path, location_->LocalFolder(), target_.keyFile, target_.projectFile);
    } catch (const std::exception& e) {
        prompter_.Message(platform::MsgKind::Warning, "Vellum",
                          "The update is signed, but its patches could not be made: " + std::string(e.what()) +
                              "\n\nUsers' copies fetch its files whole.",
                          platform::MsgButtons::Ok);
    }
}

}  // namespace vellum::dialogs
