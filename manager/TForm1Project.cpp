// The project life cycle of the main window: begin, save, write and open a project.
#include <QRadioButton>
#include <exception>
#include <filesystem>

#include "manager/ManagerFolder.h"
#include "manager/Project.h"
#include "manager/TForm1.h"
#include "manager/pages/AgentPage.h"
#include "manager/pages/InternetOptionsPage.h"
#include "manager/pages/MessagesPage.h"
#include "manager/pages/ProductPage.h"
#include "manager/pages/SchedulePage.h"
#include "manager/pages/ServerFilesPage.h"
#include "manager/pages/WizardOptionsPage.h"
#include "model/TvlClient.h"
#include "platform/ModelFile.h"
#include "platform/Prompter.h"

namespace vellum::manager {
namespace {

using platform::CurrentPrompter;
using platform::MsgButtons;
using platform::MsgKind;

constexpr const char* kProjectFilter = "Vellum Data (*.dat)";
constexpr const char* kClientFile = "vl.inf";
constexpr const char* kAgentFile = "vl.exe";

}  // namespace

void TForm1::ResetProject()
{
    product_->Reset();
    agent_->Reset();
    schedule_->Reset();
    wizard_->Reset();
    internet_->Reset();
    messages_->Reset();
    serverFiles_->Reset();
    projectFileName_.clear();
    modified_ = false;
}

void TForm1::SaveProject()
{
    if (projectFileName_.empty()) {
        auto start = ManagerFolder() / ProposedProjectFile(product_->ExecName());
        auto chosen = CurrentPrompter().SaveFile("Save Vellum Project", start.string(), kProjectFilter);
        if (!chosen)
            return;
        if (std::filesystem::path(*chosen).extension().empty())
            *chosen += ".dat";
        projectFileName_ = *chosen;
    }
    WriteProjectFiles(projectFileName_);
    CurrentPrompter().Message(MsgKind::Information, "Vellum", "Vellum files saved.", MsgButtons::Ok);
    ResetProject();
    radioButton1_->setChecked(true);
    ShowPage(0);
}

void TForm1::WriteProjectFiles(const std::string& projectFile)
{
    TvlClient& client = *client_;
    product_->SaveTo(client);
    schedule_->SaveTo(client);
    wizard_->SaveTo(client);
    internet_->SaveTo(client);
    messages_->SaveTo(client);

    const std::string folder = OutputFolder(ManagerFolder(), product_->ExecName());
    std::error_code ignored;
    std::filesystem::create_directory(folder, ignored);
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    platform::SaveModelFile(base + kClientFile, client);
    WriteAgent(base + kAgentFile);

    WriteProjectKeys(projectFile, {product_->Title(), product_->ExecName(), product_->Version(),
                                   product_->DateStamp(), folder, kClientFile});
    modified_ = false;
}

void TForm1::OpenProject()
{
    auto chosen = CurrentPrompter().OpenFile("Open Vellum Project", ManagerFolder().string(), kProjectFilter);
    if (chosen)
        OpenProjectFile(*chosen);
}

void TForm1::OpenProjectFile(const std::string& projectFile)
{
    const ProjectKeys keys = ReadProjectKeys(projectFile);
    product_->SetTitle(keys.title);
    product_->SetExecName(keys.fileName);
    product_->SetVersion(keys.version);
    product_->SetDateStamp(keys.dateStamp);

    const std::string clientPath = keys.path + "/" + keys.clientFile;
    std::error_code ec;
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
        agent_->LoadFrom(client);
        schedule_->LoadFrom(client);
        wizard_->LoadFrom(client);
        internet_->LoadFrom(client);
        messages_->LoadFrom(client);
        product_->LoadFrom(client);
    } else {
        CurrentPrompter().Message(MsgKind::Error, "Vellum", "Error opening client information file.",
                                  MsgButtons::Ok);
    }
    projectFileName_ = projectFile;
    modified_ = false;
}

}  // namespace vellum::manager
