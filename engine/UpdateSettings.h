#pragma once
// UpdateSettings: what one check of the update job works with, taken from the component's
// properties when the check (or the start-up tick) begins. The job reads nothing else of its
// component, so a property the host changes while a check runs (from a handler, a dialog or a
// timer of its own, all of which run while a transfer waits) takes effect at the next check, and
// one check never mixes two servers, two file names or two keys. The one exception is the
// relaunch, which the host may still set in OnLaunchUpdater (see UpdateJobOwner).
#include <string>

#include "engine/Messages.h"
#include "inet/TransferLimits.h"
#include "model/Enums.h"

namespace vellum {

struct UpdateSettings {
    // Whether the component checks at all, and when (the check time is asked at each tick).
    bool active = true;
    TvlSchedule schedule = TvlSchedule::schStart;
    TvlDay checkDay = TvlDay::Sunday;
    int autoCheckDelay = 2000;  // milliseconds

    // Where the server information file lies.
    TvlProtocol urlProtocol = TvlProtocol::pHTTP;
    std::string urlPath;  // ends in "/" unless empty
    std::string urlFile;

    // How the server information file is fetched; the update's files take the server's login
    // and port instead.
    TvlAccessType accessType = TvlAccessType::atPreconfig;
    int port = 80;
    std::string userName;
    std::string password;  // scrambled, as stored
    std::string proxyServer;
    int proxyPort = 8080;
    std::string proxyBypass;
    std::string proxyUsername;
    std::string proxyPassword;  // scrambled, as stored
    TvlCacheOptions cacheOptions = 0;
    TvlInternetOptions internetOptions = 0;
    int transferBufferSize = 0;  // bytes per read pass; 0 leaves the transfer layer's own
    TransferLimits limits;

    // What is shown and asked, and in which words.
    TvlRunMode runMode = TvlRunMode::rmNormal;
    TvlShowMessages showMessages = 0;
    MessageTable messages;
    std::string hostTitle;  // as the host's title source answered when the check began
    bool stayOnTop = true;
    bool hideFileLocation = false;
    bool warnOnCancel = true;
    bool warnOnRestart = true;
    bool logFile = true;
    TThreadPriority threadPriority = TThreadPriority::tpNormal;

    // Which version is installed, and which server information is this program's.
    TvlVersionControl versionControl = TvlVersionControl::byVersion;
    std::string versionNumber;
    std::string versionDate;
    bool checkSecurityCode = false;
    std::string securityCode;
    std::string publicKeyFile;
    std::string publicKey;  // the key's line itself; used instead of publicKeyFile when set
    // What a signed release must be for besides this product: the channel the entry follows
    // (the platform is the one the engine was built for).
    std::string channel = "stable";
    // The user asked for this check (Check Now, vl.exe --check), rather than the schedule or the
    // start: a release in steps is offered whatever its share, never when halted.
    bool askedByUser = false;
    // False: a timestamp read from offline media (the file protocol) is not held to its expiry.
    bool checkExpiryOnMedia = true;

    // Where the update may go, and how the host comes back after it.
    bool appFolderOnly = false;
    bool createBackup = false;
    struct Relaunch {
        bool closeExe = true;
        bool launchApp = true;
        std::string launchParams;
    } relaunch;

    bool Shows(TvlShowMessage member) const { return Contains(showMessages, member); }
    // The text at `index` of the message table (empty when the host shortened the table).
    const std::string& Msg(int index) const { return MessageAt(messages, index); }
};

}  // namespace vellum
