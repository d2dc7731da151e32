// The project life cycle of the main window: begin, save, write and open a project; signing and
// the deployment check, which follow the project's files.
#include <QApplication>
#include <QRadioButton>
#include <exception>
#include <filesystem>
#include <optional>

#include "deploy/DeploymentCheck.h"
#include "manager/ManagerFolder.h"
#include "manager/Project.h"
#include "manager/TForm1.h"
#include "manager/pages/AgentPage.h"
#include "manager/pages/FinishPage.h"
#include "manager/pages/InternetOptionsPage.h"
#include "manager/pages/MessagesPage.h"
#include "manager/pages/ProductPage.h"
#include "manager/pages/SchedulePage.h"
#include "manager/pages/ServerFilesPage.h"
#include "manager/pages/ServerInfoFile.h"
#include "manager/pages/WizardOptionsPage.h"
#include "model/Channel.h"
#include "model/Errors.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "payloads/network/Network.h"
#include "platform/Prompter.h"
#include "platform/SaveModelFile.h"

namespace vellum::manager {
namespace {

using platform::MsgButtons;
using platform::MsgKind;

// The same filter serves the save and the open dialog; SaveProject adds ".dat" to a chosen name
// that has no extension.
constexpr const char* kProjectFilter = "Vellum Data (*.dat)";
constexpr const char* kClientFile = "vl.inf";
constexpr const char* kAgentFile = "vl.exe";
// Written into the output folder by a signing save and removed from it by a save with signing off.
constexpr const char* kPublicKeyFile = "vl.pub";

namespace fs = std::filesystem;

// Whether `path` lies in `folder` or below it.
bool IsInside(const fs::path& path, const fs::path& folder)
{
    // Both sides are made canonical first, so a path that reaches the folder through a symlink or
    // ".." still counts. For folder /out, /out/sub/k gives "sub/k" and counts as inside, while
    // /x/k gives "../x/k" and does not. Paths on different roots give an empty result, so they
    // count as outside.
    const fs::path relative = fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(folder));
    return !relative.empty() && *relative.begin() != "..";
}

// Shown only when WriteSigning has just made the project's keys. The certificate path and the root
// key advice come from the network part.
std::string KeyMadeText(network::Network& network, const std::string& keyFile, const std::string& rootFile)
{
    return "A signing key was made for this project:\n" + keyFile +
           "\n\nVellum signs this project's updates with it. Users' copies install an update only when its key is "
           "certified by the project's root key, whose public half is vl.pub, now in the output folder; the "
           "certificate is " + network.CertificatePath(keyFile) +
           ". Keep the signing key private and back it up; if anyone else gets it, certify a new one with the root "
           "key and a higher serial (see the guide), and theirs is refused.\n\nThe root key was made with it:\n" +
           rootFile + "\n\n" + network.RootKeyAdvice(rootFile);
}

}  // namespace

// Only pages already built (non-null pointers) are reset here; the client's entry list is emptied
// for all of them.
void TForm1::ResetProject()
{
    // The pages built so far go back to their defaults; the others start from them when built.
    client_->InfoFiles.Clear();
    if (product_)
        product_->Reset();
    if (agent_)
        agent_->Reset();
    if (schedule_)
        schedule_->Reset();
    if (wizard_)
        wizard_->Reset();
    if (internet_)
        internet_->Reset();
    if (messages_)
        messages_->Reset();
    if (serverFiles_)
        serverFiles_->Reset();
    // A new project signs its updates.
    signing_ = true;
    // These two fields hold the Finish page's values while that page is unbuilt, so they are reset
    // too and copied into the page only when it exists.
    mediaExpiry_ = true;
    if (finish_) {
        finish_->SetSigning(true);
        finish_->SetMediaExpiry(true);
    }
    // With this false, pages built later start from their defaults and do not load the client's
    // values.
    projectOpened_ = false;
    localFolders_.clear();
    channels_.clear();
    // An empty name makes the next SaveProject ask for a file.
    projectFileName_.clear();
    modified_ = false;
}

void TForm1::SaveProject()
{
    if (projectFileName_.empty()) {
        // Product() builds the Product page when needed; the proposed name is derived from its
        // executable name and placed in the manager's folder.
        auto start = ManagerFolder() / ProposedProjectFile(Product().ExecName());
        auto chosen = prompter_.SaveFile("Save Vellum Project", start.string(), kProjectFilter);
        if (!chosen)
            return;
        // For example, "myapp" becomes "myapp.dat", while "myapp.bak" is kept as chosen.
        if (std::filesystem::path(*chosen).extension().empty())
            *chosen += ".dat";
        projectFileName_ = *chosen;
    }
    try {
        WriteProjectFiles(projectFileName_);
    } catch (...) {
        // A path the save was refused or failed at is not kept: the next save asks again, so that
        // another place can be chosen.
        projectFileName_.clear();
        throw;
    }
    prompter_.Message(MsgKind::Information, "Vellum", "Vellum files saved.", MsgButtons::Ok);
    // After a save, the window starts a new project: it resets, checks radioButton1_ and shows
    // page 0.
    ResetProject();
    radioButton1_->setChecked(true);
    ShowPage(0);
}

void TForm1::WriteProjectFiles(const std::string& projectFile)
{
    // Builds every client page first, so that product_, schedule_, wizard_, internet_ and
    // messages_ are non-null below.
    BuildClientPages();
    TvlClient& client = *client_;
    product_->SaveTo(client);
    schedule_->SaveTo(client);
    wizard_->SaveTo(client);
    internet_->SaveTo(client);
    messages_->SaveTo(client);

    // The output folder is derived from the manager's folder and the product's executable name.
    // vl.inf, the agent and vl.pub all go there.
    const std::string folder = OutputFolder(ManagerFolder(), product_->ExecName());
    // Checked before anything is written: the private key never goes where the product's files go.
    if (signing_ && IsInside(network::Net().KeyFileOf(projectFile), folder))
        throw VlError("The project file " + projectFile + " is in the output folder " + folder +
                      ", where its signing key would be shipped with the product. Save the project in another "
                      "folder.");
    // Only the last level is created and its error is ignored; a failure shows up in the writes
    // that follow.
    std::error_code ignored;
    std::filesystem::create_directory(folder, ignored);
    // The base always ends in '/': "out/app" gives "out/app/".
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    // Set just before the save, so vl.inf carries the Finish page's media expiry choice.
    client.CheckExpiryOnMedia = mediaExpiry_;
    platform::SaveModelFile(base + kClientFile, client);
    // A product shipped without its agent never updates: a save that cannot write it says so.
    if (!WriteAgent(base + kAgentFile))
        throw VlError("Cannot create file " + base + kAgentFile);

    // These keys are what OpenProjectFile reads back; it finds vl.inf as path + "/" + clientFile.
    WriteProjectKeys(projectFile, {product_->Title(), product_->ExecName(), product_->Version(),
                                   product_->DateStamp(), folder, kClientFile});
    // Signing comes after vl.inf and the agent are written, and the channels after it.
    WriteSigning(projectFile, base);
    WriteChannels(projectFile);
    // Cleared only when every write above returned without throwing.
    modified_ = false;
}

void TForm1::WriteSigning(const std::string& projectFile, const std::string& outputBase)
{
    // The signing choice, the media expiry choice and the local folders are recorded in the
    // project file whether or not signing is on.
    network::Net().WriteSigningOn(projectFile, signing_);
    network::Net().WriteMediaExpiry(projectFile, mediaExpiry_);
    for (const auto& [serverFile, localFolder] : localFolders_)
        network::Net().WriteLocalFolder(projectFile, serverFile, localFolder);
    if (!signing_) {
        // An unsigned product ships no public key: a vl.pub left from a signing save would make
        // new installations refuse every unsigned update. The key itself stays with the project.
        std::error_code ignored;
        fs::remove(outputBase + kPublicKeyFile, ignored);
        return;
    }

    network::Network& network = network::Net();
    const std::string keyFile = network.KeyFileOf(projectFile);
    std::error_code ec;
    // symlink_status lets a dangling link count as present, so a key file is made only when
    // nothing at all is at that path. An error other than not-found also takes the else branch.
    if (fs::symlink_status(keyFile, ec).type() == fs::file_type::not_found) {
        // Makes the project's keys and writes their public half as vl.pub; the author is told
        // where they are.
        network.CreateProjectKeys(projectFile, outputBase + kPublicKeyFile);
        prompter_.Message(MsgKind::Information, "Vellum", KeyMadeText(network, keyFile, network.RootKeyFileOf(projectFile)),
                          MsgButtons::Ok);
    } else {
        // The key exists: vl.pub is written again from it, which restores one removed by an
        // unsigned save.
        network.WriteShippedKey(projectFile, outputBase + kPublicKeyFile);
    }

    // Updates set up before the project had its key are signed now; a signed one is left as the
    // server file dialog wrote it.
    std::string notSigned, noPatches;
    for (int i = 0; i < client_->InfoFiles.Count(); ++i) {
        const std::string& entryName = client_->InfoFiles.Item(i).FileName;
        const std::string name = ServerFileOf(entryName);
        const std::string path = ServerInfoPath(outputBase, name).string();
        // An entry is skipped when it has no server information file in the output folder or when
        // a signature file already sits beside it.
        if (path.empty() || !fs::is_regular_file(path, ec) || fs::exists(network.SignaturePath(path), ec))
            continue;
        try {
            TvlServer server;
            server.LoadFromFile(path);
            // A redirect update has no files here to sign.
            if (server.UpgradeMethod == TvlUpgradeMethod::umRedirectToURL)
                continue;
            std::string localFolder = LocalFolderOf(name);
            // For a "file:" server, its own file path serves as the local folder when the project
            // has none recorded.
            if (localFolder.empty() && server.Protocol == "file:")
                localFolder = server.FilePath;
            // Caught just below; the entry is listed among the unsigned ones and the loop goes on.
            if (localFolder.empty())
                throw VlError("no local folder holding its files is set");
            network.SignServerFile(path, localFolder, keyFile, ChannelOf(entryName));
            // A failed release record leaves the update signed, so it is reported apart from the
            // unsigned ones.
            try {
                network.RecordRelease(path, localFolder, keyFile, projectFile);
            } catch (const std::exception& e) {
                noPatches += "\n" + name + ": " + e.what();
            }
        } catch (const std::exception& e) {
            notSigned += "\n" + name + ": " + e.what();
        }
    }
    // Each list is shown once, after all entries were tried.
    if (!noPatches.empty())
        prompter_.Message(MsgKind::Warning, "Vellum",
                          "These updates are signed, but their patches could not be made; users' copies fetch "
                          "their files whole:" + noPatches,
                          MsgButtons::Ok);
    if (!notSigned.empty())
        prompter_.Message(MsgKind::Warning, "Vellum",
                          "These updates are not signed, and users' copies will refuse them:" + notSigned +
                              "\n\nOpen each one with Setup on the Server Files page, enter the local folder "
                              "that holds its files and press Finish.",
                          MsgButtons::Ok);
}

std::string TForm1::LocalFolderOf(const std::string& serverFile) const
{
    const auto found = localFolders_.find(serverFile);
    // Empty means no folder is known; callers treat it as unset.
    return found == localFolders_.end() ? std::string() : found->second;
}

std::string TForm1::ChannelOf(const std::string& entryName) const
{
    const auto found = channels_.find(entryName);
    // Entries absent from channels_ publish on the stable channel; OpenProjectFile stores only
    // channels that are not stable.
    return found == channels_.end() ? std::string(kStableChannel) : found->second;
}

std::string TForm1::ServerFileOf(const std::string& entryName) const
{
    // The name depends on the entry's channel, so moving an entry to another channel changes the
    // file that is signed and checked.
    return ChannelServerFile(entryName, ChannelOf(entryName));
}

void TForm1::WriteChannels(const std::string& projectFile)
{
    for (int i = 0; i < client_->InfoFiles.Count(); ++i) {
        const std::string& name = client_->InfoFiles.Item(i).FileName;
        // Every entry is written, stable ones included.
        network::Net().WriteChannel(projectFile, name, ChannelOf(name));
    }
}

void TForm1::FillServerFileTarget(dialogs::TfmSFiles::Target& target)
{
    target.localFolder = LocalFolderOf(target.fileName);
    // The dialog gets a key only when signing is on, the project has a file name and its key file
    // exists; otherwise those target fields are not set here.
    if (signing_ && !projectFileName_.empty()) {
        const std::string keyFile = network::Net().KeyFileOf(projectFileName_);
        std::error_code ec;
        if (fs::exists(keyFile, ec)) {
            target.keyFile = keyFile;
            target.projectFile = projectFileName_;
        }
    }
    // The callback captures the window by pointer and the name by value. A folder the dialog keeps
    // marks the project modified, so it is saved with the next save.
    target.keepLocalFolder = [this, name = target.fileName](const std::string& folder) {
        localFolders_[name] = folder;
        modified_ = true;
    };
}

void TForm1::CheckDeployment()
{
    deploy::DeploymentSetup setup;
    // Product() builds the Product page when needed, because the output folder comes from its
    // executable name.
    setup.outputFolder = OutputFolder(ManagerFolder(), Product().ExecName());
    setup.signing = signing_;
    // The check runs on a thread of its own: it reads a copy of the local folders, never the window.
    setup.localFolder = [folders = localFolders_](const std::string& serverFile) {
        const auto found = folders.find(serverFile);
        return found == folders.end() ? std::string() : found->second;
    };
    // Same lookup as ChannelOf, but on a copy, for the check's own thread.
    setup.channel = [channels = channels_](const std::string& entryName) {
        const auto found = channels.find(entryName);
        return found == channels.end() ? std::string(kStableChannel) : found->second;
    };
    Finish().StartDeployment(client_->InfoFiles, std::move(setup));
}

void TForm1::OpenProject()
{
    auto chosen = prompter_.OpenFile("Open Vellum Project", ManagerFolder().string(), kProjectFilter);
    // A cancelled dialog changes nothing.
    if (chosen)
        OpenProjectFile(*chosen);
}

void TForm1::OpenProjectFile(const std::string& projectFile)
{
    const ProjectKeys keys = ReadProjectKeys(projectFile);
    ProductPage& product = Product();
    // The product keys come from the project file, so the Product page shows them even when vl.inf
    // cannot be read.
    product.SetTitle(keys.title);
    product.SetExecName(keys.fileName);
    product.SetVersion(keys.version);
    product.SetDateStamp(keys.dateStamp);

    const std::string clientPath = keys.path + "/" + keys.clientFile;
    std::error_code ec;
    // Without vl.inf an error is shown, yet the signing choices and the file name below are still
    // taken, so the project counts as opened without its entries.
    if (std::filesystem::is_regular_file(clientPath, ec)) {
        TvlClient& client = *client_;
        try {
            client.LoadFromFile(clientPath);
        } catch (...) {
            // Entries read before the error would be saved with the project while the list,
            // which is filled only after a complete read, does not show them.
            client.InfoFiles.Clear();
            throw;
        }
        // Pages built later load the project's values then.
        projectOpened_ = true;
        if (agent_)
            agent_->LoadFrom(client);
        if (schedule_)
            schedule_->LoadFrom(client);
        if (wizard_)
            wizard_->LoadFrom(client);
        if (internet_)
            internet_->LoadFrom(client);
        if (messages_)
            messages_->LoadFrom(client);
        product.LoadFrom(client);
        for (int i = 0; i < client.InfoFiles.Count(); ++i) {
            const std::string& name = client.InfoFiles.Item(i).FileName;
            // Only channels other than stable are kept, matching ChannelOf's default.
            if (std::string channel = network::Net().ReadChannel(projectFile, name); channel != kStableChannel)
                channels_[name] = channel;
            // A folder may be recorded under the entry name or under its channel's server file
            // name; each one found is kept under the name it was found with.
            for (const std::string& serverFile : {name, ServerFileOf(name)})
                if (std::string folder = network::Net().ReadLocalFolder(projectFile, serverFile); !folder.empty())
                    localFolders_[serverFile] = folder;
        }
    } else {
        prompter_.Message(MsgKind::Error, "Vellum", "Error opening client information file.", MsgButtons::Ok);
    }
    // A project saved before signing existed keeps working as it did: signing stays off.
    signing_ = network::Net().ReadSigningOn(projectFile);
    mediaExpiry_ = network::Net().ReadMediaExpiry(projectFile);
    if (finish_) {
        finish_->SetSigning(signing_);
        finish_->SetMediaExpiry(mediaExpiry_);
    }
    projectFileName_ = projectFile;
    // A freshly opened project counts as unchanged even though the page setters above may have
    // reported edits.
    modified_ = false;
}

}  // namespace vellum::manager
