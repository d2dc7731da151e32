#include "manager/SelfUpdate.h"

#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

#include "engine/Messages.h"
#include "engine/TtqVellum.h"
#include "manager/ManagerOptions.h"
#include "manager/ManagerVersion.h"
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

// Passes every question on to the prompter that was in use, except the update question that
// ends with the package manager's note: that one is shown with OK only and answered No.
class NoteOnlyPrompter : public platform::Prompter {
public:
    NoteOnlyPrompter() : next_(platform::CurrentPrompter()) { platform::SetPrompter(this); }
    ~NoteOnlyPrompter() override { platform::SetPrompter(&next_); }
    NoteOnlyPrompter(const NoteOnlyPrompter&) = delete;
    NoteOnlyPrompter& operator=(const NoteOnlyPrompter&) = delete;

    MsgResult Message(MsgKind kind, const std::string& title, const std::string& text, MsgButtons buttons) override
    {
        const std::string note = PackageManagerNote();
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
};

}  // namespace

std::optional<UpdateSource> ParseUpdateUrl(const std::string& url)
{
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    UpdateSource source;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == "http")
        source.protocol = TvlProtocol::pHTTP;
    else if (scheme == "https")
        source.protocol = TvlProtocol::pHTTPS;
    else if (scheme == "ftp")
        source.protocol = TvlProtocol::pFTP;
    else if (scheme == "file")
        source.protocol = TvlProtocol::pFILE;
    else
        return std::nullopt;
    const bool local = source.protocol == TvlProtocol::pFILE;
    if (local ? !parsed.host().isEmpty() : parsed.host().isEmpty())
        return std::nullopt;
    source.path = (parsed.host() + parsed.path()).toStdString();
    source.port = local ? 0 : std::max(parsed.port(), 0);
    return source;
}

UpdateSource ManagerUpdateSource()
{
    const char* fromEnvironment = std::getenv("VELLUM_UPDATE_URL");
    for (const std::string& url : {std::string(fromEnvironment ? fromEnvironment : ""),
                                   platform::ReadSetting(kOptionsKey, "UpdateURL"), BuiltUpdateUrl()}) {
        if (auto source = ParseUpdateUrl(url))
            return *source;
    }
    return {};
}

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
    component.SetPublicKey(BuiltMakerPublicKey());
}

bool OwnFilesWritable(const std::string& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

std::string PackageManagerNote()
{
    return "This copy of Vellum Manager was installed by the system's package manager, which also updates "
           "it: install the new version through the package manager.";
}

void CheckWithoutInstalling(TtqVellum& component, bool announceNoUpdate)
{
    // The question's last part gives way to the note for this check only.
    MessageTable& table = component.MsgStrs();
    table.resize(std::max<std::size_t>(table.size(), msgAskUpdate + 1));
    const std::string question = table[msgAskUpdate];
    table[msgAskUpdate] = PackageManagerNote();
    {
        NoteOnlyPrompter prompter;
        component.CheckForUpdate(announceNoUpdate);  // reports its own errors, throws none
    }
    table[msgAskUpdate] = question;
}

}  // namespace vellum::manager
