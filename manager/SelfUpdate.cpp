#include "manager/SelfUpdate.h"

#include <QUrl>

#include <algorithm>
#include <cstdlib>

#include "engine/Messages.h"
#include "engine/TtqVellum.h"
#include "manager/ManagerOptions.h"
#include "manager/ManagerVersion.h"
#include "model/Protocol.h"
#include "platform/Prompter.h"
#include "platform/Settings.h"

namespace vellum::manager {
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

}  // namespace

std::optional<UpdateSource> ParseUpdateUrl(const std::string& url)
{
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    UpdateSource source;
    const auto protocol = ProtocolFromText(parsed.scheme().toStdString());
    if (!protocol)
        return std::nullopt;
    source.protocol = *protocol;
    const bool local = source.protocol == TvlProtocol::pFILE;
    if (local ? !parsed.host().isEmpty() : parsed.host().isEmpty())
        return std::nullopt;
    source.path = (parsed.host() + parsed.path()).toStdString();
    source.port = local ? 0 : std::max(parsed.port(), 0);
    return source;
}

std::string ManagerUpdateUrl()
{
    const char* fromEnvironment = std::getenv("VELLUM_UPDATE_URL");
    for (const std::string& url : {std::string(fromEnvironment ? fromEnvironment : ""),
                                   platform::ReadSetting(kOptionsKey, "UpdateURL"), BuiltUpdateUrl()}) {
        if (ParseUpdateUrl(url))
            return url;
    }
    return {};
}

UpdateSource ManagerUpdateSource() { return ParseUpdateUrl(ManagerUpdateUrl()).value_or(UpdateSource{}); }

void ConfigureSelfUpdate(TtqVellum& component)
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
    const UpdateSource source = ManagerUpdateSource();
    component.SetURLProtocol(source.protocol);  // sets the protocol's port
    if (source.port > 0)
        component.SetPort(source.port);
    component.SetURLPath(source.path);
    component.SetURLFile("update_01.inf");
    component.SetVersionControl(TvlVersionControl::byVersion);
    component.SetVersionNumber(ManagerVersion());
    component.SetVersionDate(ManagerVersionDate());
    component.SetAppFolderOnly(true);
}

SelfUpdateMode SelfUpdateModeOf(bool hasMakerKey, bool ownProgramFolder)
{
    if (!hasMakerKey)
        return SelfUpdateMode::NoMakerKey;
    return ownProgramFolder ? SelfUpdateMode::Install : SelfUpdateMode::NotOwnFolder;
}

std::string CheckOnlyNote(SelfUpdateMode mode)
{
    if (mode == SelfUpdateMode::NoMakerKey)
        return "This copy of Vellum Manager was built without its maker's public key, so it cannot tell a genuine "
               "update of itself from a forged one and installs none. Get the new version from " +
               ManagerUpdateUrl() + " or from where you got this copy.";
    return "This copy of Vellum Manager does not replace its own files: it was installed for the system (by the "
           "package manager or by another user) or runs as the superuser. Install the new version the way this copy "
           "was installed.";
}

std::string OptionsPageNote(SelfUpdateMode mode)
{
    switch (mode) {
    case SelfUpdateMode::Install:
        return "Updates of Vellum Manager are installed only when its maker signed them.";
    case SelfUpdateMode::NoMakerKey:
        return "This build of Vellum Manager has no maker's key: it never downloads or installs an update of "
               "itself. It only tells you that a newer version exists and where to get it.";
    case SelfUpdateMode::NotOwnFolder:
        return "This copy of Vellum Manager does not replace its own files: it tells you when a newer version "
               "exists; install it the way this copy was installed.";
    }
    return {};
}

std::string HelpNote(bool hasMakerKey)
{
    if (hasMakerKey)
        return "Updates of itself: this build carries its maker's public key. It installs only updates that the\n"
               "maker signed, and only into its own folder when that folder is the user's own (not when it was\n"
               "installed for the system or runs as the superuser).\n";
    return "Updates of itself: this build has no maker's public key, so it never downloads or installs an\n"
           "update of itself; it only says that a newer version exists and where to get it. To build a\n"
           "manager that updates itself, give the build the maker's public key (the one line of the .pub\n"
           "file that 'vlstream keygen' writes): cmake -DVELLUM_MAKER_PUBLIC_KEY=<line> (see the README,\n"
           "Build settings).\n";
}

void CheckWithoutInstalling(TtqVellum& component, bool announceNoUpdate, const std::string& note)
{
    // The question's last part gives way to the note for this check only.
    MessageTable& table = component.MsgStrs();
    table.resize(std::max<std::size_t>(table.size(), msgAskUpdate + 1));
    const std::string question = table[msgAskUpdate];
    table[msgAskUpdate] = note;
    // So does the component's prompter.
    platform::Prompter& next = component.Prompter();
    NoteOnlyPrompter prompter(next, note);
    component.SetPrompter(prompter);
    component.CheckForUpdate(announceNoUpdate);  // reports its own errors, throws none
    component.SetPrompter(next);
    table[msgAskUpdate] = question;
}

}  // namespace vellum::manager
