// The manager's own update component: its settings, and a check that installs nothing.
#include <algorithm>

#include "engine/Messages.h"
#include "engine/TtqVellum.h"
#include "engine/UpdateJob.h"
#include "payloads/network/LinkedNetwork.h"
#include "platform/Prompter.h"
#include "wizard/Wizard.h"

namespace vellum::network {
namespace {

using platform::MsgButtons;
using platform::MsgKind;
using platform::MsgResult;

TvlShowMessages Members(std::initializer_list<TvlShowMessage> members)
{
    int bits = 0;
    for (TvlShowMessage member : members)
        bits |= Bit(member);
    return static_cast<TvlShowMessages>(bits);
}

// Passes every question on to `next`, except the update question that ends with `note`: that
// one is shown with OK only and answered No.
class NoteOnlyPrompter : public platform::Prompter {
public:
    NoteOnlyPrompter(platform::Prompter& next, std::string note) : next_(next), note_(std::move(note)) {}
    NoteOnlyPrompter(const NoteOnlyPrompter&) = delete;
    NoteOnlyPrompter& operator=(const NoteOnlyPrompter&) = delete;

    MsgResult Message(MsgKind kind, const std::string& title, const std::string& text, MsgButtons buttons) override
    {
        const std::string& note = note_;
        const bool question = buttons == MsgButtons::YesNo && text.size() >= note.size() &&
                              text.compare(text.size() - note.size(), note.size(), note) == 0;
        if (!question)
            return next_.Message(kind, title, text, buttons);
        next_.Message(MsgKind::Information, title, text, MsgButtons::Ok);
        return MsgResult::No;
    }
    std::optional<std::string> OpenFile(const std::string& title, const std::string& start,
                                        const std::string& filter) override
    {
        return next_.OpenFile(title, start, filter);
    }
    std::optional<std::string> SaveFile(const std::string& title, const std::string& start,
                                        const std::string& filter) override
    {
        return next_.SaveFile(title, start, filter);
    }
    std::optional<std::string> ChooseFolder(const std::string& title, const std::string& start) override
    {
        return next_.ChooseFolder(title, start);
    }
    std::optional<platform::Login> AskLogin(const std::string& title, const std::string& resource) override
    {
        return next_.AskLogin(title, resource);
    }

private:
    platform::Prompter& next_;
    std::string note_;
};

// Schedule none, the manager's version and date stamp, its update source, files only into the
// manager's own folder, and the rest as the manager has always used them.
void Configure(TtqVellum& component, const SelfUpdateSetup& setup)
{
    component.SetAutoCheckDelay(5000);
    component.SetCacheOptions(static_cast<TvlCacheOptions>(Bit(TvlCacheOption::coAlwaysReload) |
                                                           Bit(TvlCacheOption::coPragmaNoCache)));
    component.SetCheckDay(TvlDay::Sunday);
    component.SetCheckTime("2:00:00 AM");
    component.SetCreateBackup(false);
    component.SetInternetOptions(static_cast<TvlInternetOptions>(Bit(TvlInternetOption::ioKeepConnection)));
    component.SetProxyBypass("127.0.0.1,");
    component.SetProxyPort(8080);
    component.SetRunMode(TvlRunMode::rmNormal);
    component.SetSchedule(TvlSchedule::schNone);
    component.SetShowMessages(Members({TvlShowMessage::mAskUpgrade, TvlShowMessage::mPromptCancel}));
    component.SetThreadPriority(TThreadPriority::tpNormal);
    component.SetFTPPassive(true);
    component.SetLogin(false);
    component.SetURLProtocol(setup.protocol);  // sets the protocol's port
    if (setup.port > 0)
        component.SetPort(setup.port);
    component.SetURLPath(setup.path);
    component.SetURLFile(kSelfUpdateFile);
    component.SetVersionControl(TvlVersionControl::byVersion);
    component.SetVersionNumber(setup.version);
    component.SetVersionDate(setup.versionDate);
    component.SetAppFolderOnly(true);
    component.SetPublicKey(setup.publicKey);
}

class LinkedSelfUpdater final : public SelfUpdater {
public:
    LinkedSelfUpdater(platform::Prompter& prompter, QWidget* owner, const SelfUpdateSetup& setup)
    {
        component_.SetPrompter(prompter);
        UseWizard(component_, owner);
        Configure(component_, setup);
        // Made when first needed, often for a check that begins at once: the housekeeping of the
        // component's first tick comes first, now.
        component_.Job().OnCheckTimer();
    }

    TtqVellum& Component() override { return component_; }
    void SetPublicKey(const std::string& key) override { component_.SetPublicKey(key); }
    bool HasPublicKey() override { return !component_.PublicKey().empty(); }
    void SetLogFile(bool on) override { component_.SetLogFile(on); }
    // The manager announces "no newer version" for Check Now alone: that check is the user's.
    void CheckForUpdate(bool announceNoUpdate) override { component_.CheckForUpdate(announceNoUpdate, announceNoUpdate); }

    void CheckWithoutInstalling(bool announceNoUpdate, const std::string& note) override
    {
        // The question's last part gives way to the note for this check only.
        MessageTable& table = component_.MsgStrs();
        table.resize(std::max<std::size_t>(table.size(), msgAskUpdate + 1));
        const std::string question = table[msgAskUpdate];
        table[msgAskUpdate] = note;
        // So does the component's prompter.
        platform::Prompter& next = component_.Prompter();
        NoteOnlyPrompter prompter(next, note);
        component_.SetPrompter(prompter);
        component_.CheckForUpdate(announceNoUpdate, announceNoUpdate);  // reports its own errors, throws none
        component_.SetPrompter(next);
        table[msgAskUpdate] = question;
    }

private:
    TtqVellum component_;
};

}  // namespace

std::unique_ptr<SelfUpdater> MakeLinkedSelfUpdater(platform::Prompter& prompter, QWidget* owner,
                                                   const SelfUpdateSetup& setup)
{
    return std::make_unique<LinkedSelfUpdater>(prompter, owner, setup);
}

}  // namespace vellum::network
