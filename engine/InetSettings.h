#pragma once
// The process-wide settings of the transfer layer. The update wizard fills them before transfers
// begin; the layer only reads them, apart from its two flags (cancel and running).
#include <cstdint>
#include <functional>
#include <string>

#include "model/Enums.h"

namespace vellum {

struct TransferSettings {
    TvlAccessType accessType = TvlAccessType::atPreconfig;
    TvlRunMode runMode = TvlRunMode::rmNormal;  // the layer's messages are shown only in rmNormal
    bool warnOnCancel = true;                   // ask before honouring a cancel request

    bool cancel = false;   // set by the wizard's Cancel button while a transfer runs
    bool running = false;  // true while InetDownloadFile runs past its connection check

    std::string tempDir;
    std::int32_t port = 80;  // the server port; a port written in the URL is not used (0: the scheme's)
    std::string userName;    // server login: FTP connection, answer to HTTP 401
    std::string password;    // plain form
    std::string proxyServer;
    std::string proxyPort = "8080";  // decimal text
    std::string proxyBypass = "127.0.0.1,";
    std::string proxyUserName;  // answer to HTTP 407
    std::string proxyPassword;  // plain form

    TvlCacheOptions cacheOptions = 0;
    TvlInternetOptions internetOptions = 0;
    TvlShowMessages showMessages = 0;  // the layer reads mConnLost, mHostUnreachable, mNoFile, mPasswordRequest

    // Message table entries 0, 31, 33, 34 and 32.
    std::string caption = "Vellum";
    std::string hostUnreachableText = "Host is unreachable. Please check your Internet connection.";
    std::string fileNotFoundText = "Error: 404 - File not found or inaccessible: ";
    std::string connectionLostText = "Connection with remote server lost. Restore connection and try again.";
    std::string cancelQuestionText = "The update is not complete. Are you sure you want to cancel?";

    std::int32_t expectedSize = 0;  // size of the file about to be fetched; 0 = ask the server
    // The most bytes a file of unknown size (expectedSize 0) may have; 0: no limit. A file of
    // known size may have exactly that size.
    std::uint64_t sizeLimit = 0;

    // Logins typed into the login dialog during this update, kept for its other files (never
    // written anywhere). `place` is the host and port (server) or proxy they were typed for.
    struct TypedLogin {
        std::string place;
        std::string user;
        std::string password;
    };
    TypedLogin typedServerLogin;
    TypedLogin typedProxyLogin;

    bool logEnabled = false;
    std::string logPath;  // the engine log, application folder + "vl.log"

    // Certificates are checked against the system's trust store; a PEM file named here is used
    // instead (the tests' own CA).
    std::string caFile;
    // Seconds allowed to reach the server, and for a body that stops arriving altogether.
    long connectTimeout = 60;
    long stallTimeout = 60;
};

// The size limit of a server information file: a real one is a few KB.
inline constexpr std::uint64_t kServerInfoSizeLimit = 16 * 1024 * 1024;

// The one set of transfer settings of the process.
TransferSettings& InetSettings();

// Progress of a transfer, called once per block: bytes so far, the expected total (0 when
// unknown), the tick (platform::TickCount) at which the first block was requested. The same
// shape as the local copy's progress.
using TransferProgress = std::function<void(std::uint64_t done, std::uint64_t total, std::uint64_t startTick)>;

}  // namespace vellum
