/*
 * Decides where and how the manager checks for newer versions of itself. Candidate update
 * addresses are parsed with QUrl into an UpdateSource. The first one that parses, taken from the
 * environment, the settings store or the build, is packed with the version and the maker key into
 * the component's setup. The temp folder is searched for traces of an update handed over in an
 * earlier run. Key presence and folder ownership map to a SelfUpdateMode, and each mode has its
 * own texts for prompts, the options page and the help output.
 */
#include "manager/SelfUpdate.h"

#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "manager/ManagerOptions.h"
#include "manager/ManagerVersion.h"
#include "model/Protocol.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "updater/InstallInfo.h"

namespace vellum::manager {

std::optional<UpdateSource> ParseUpdateUrl(const std::string& url)
{
    // StrictMode makes QUrl reject an address instead of repairing it, so a malformed setting
    // fails here and ManagerUpdateUrl moves on to the next source.
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    UpdateSource source;
    // A scheme that ProtocolFromText does not know gives nullopt.
    const auto protocol = ProtocolFromText(parsed.scheme().toStdString());
    if (!protocol)
        return std::nullopt;
    source.protocol = *protocol;
    const bool local = source.protocol == TvlProtocol::pFILE;
    if (local ? !parsed.host().isEmpty() : parsed.host().isEmpty())
        return std::nullopt;
    source.path = (parsed.host() + parsed.path()).toStdString();
    // QUrl reports a missing port as -1, which is clamped to 0, the protocol's own port. File
    // addresses always get 0.
    source.port = local ? 0 : std::max(parsed.port(), 0);
    return source;
}

std::string ManagerUpdateUrl()
{
    const char* fromEnvironment = std::getenv("VELLUM_UPDATE_URL");
    // An unset variable is tried as an empty address, which QUrl does not count as valid, so the
    // settings store is asked next.
    for (const std::string& url : {std::string(fromEnvironment ? fromEnvironment : ""),
                                   platform::ReadSetting(kOptionsKey, "UpdateURL"), BuiltUpdateUrl()}) {
        if (ParseUpdateUrl(url))
            return url;
    }
    // No source parsed, so the address is empty. ManagerUpdateSource then falls back to a default
    // UpdateSource: http, empty path, port 0.
    return {};
}

UpdateSource ManagerUpdateSource() { return ParseUpdateUrl(ManagerUpdateUrl()).value_or(UpdateSource{}); }

network::SelfUpdateSetup SelfUpdateSetupOf(const std::string& makerKey)
{
    const UpdateSource source = ManagerUpdateSource();
    // The fields are given in the order of SelfUpdateSetup's members: protocol, path, port,
    // version, date stamp, key.
    return {source.protocol, source.path, source.port, ManagerVersion(), ManagerVersionDate(), makerKey};
}

bool HandedOverUpdate()
{
    const std::string temp = platform::GetTempDir();
    if (temp.empty())
        return false;
    const std::string info = temp + updater::InstallInfoFileName(network::kSelfUpdateFile);
    // symlink_status does not follow links, so a dangling link counts as present. An error such as
    // a denied lookup gives a type other than not_found and also counts.
    for (const char* suffix : {"", ".journal", ".report"}) {
        std::error_code ignored;
        if (std::filesystem::symlink_status(info + suffix, ignored).type() != std::filesystem::file_type::not_found)
            return true;
    }
    return false;
}

SelfUpdateMode SelfUpdateModeOf(bool hasMakerKey, bool ownProgramFolder)
{
    // A missing key decides first: without one the mode is NoMakerKey whatever the folder.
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
    // Every mode other than NoMakerKey gets this text.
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
    // Reached only by a value outside the three enumerators, which gets an empty note.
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

}  // namespace vellum::manager
