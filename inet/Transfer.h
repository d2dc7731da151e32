#pragma once
// One transfer as a value: what to fetch and how (TransferRequest), who watches it
// (TransferObserver: progress, cancel, logins, messages, the log) and what came of it
// (TransferResult). Nothing here is process-wide, so two transfers with different requests never
// see each other's settings.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "inet/TransferLimits.h"
#include "model/Enums.h"
#include "platform/Prompter.h"

namespace vellum {

// The engine log ("vl.log" in the application folder). Each line is appended and the file closed
// again, so the log is complete up to its last line whatever happens next. A default-made log is
// off and writes nothing.
class EngineLog {
public:
    EngineLog() = default;
    EngineLog(std::string path, bool enabled) : path_(std::move(path)), enabled_(enabled) {}
    void WriteLogLine(const std::string& text) const;
    bool Enabled() const { return enabled_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    bool enabled_ = false;
};

// Message table entries 0, 31, 33, 34 and 32, as the layer shows them.
struct TransferTexts {
    std::string caption = "Vellum";
    std::string hostUnreachable = "Host is unreachable. Please check your Internet connection.";
    std::string fileNotFound = "Error: 404 - File not found or inaccessible: ";
    std::string connectionLost = "Connection with remote server lost. Restore connection and try again.";
    std::string cancelQuestion = "The update is not complete. Are you sure you want to cancel?";
    bool operator==(const TransferTexts&) const = default;
};

struct TransferRequest {
    std::string url;
    std::int32_t port = 80;  // the server port; a port written in the URL is not used (0: the scheme's)
    std::string userName;    // server login: FTP connection, answer to HTTP 401
    std::string password;    // plain form

    TvlAccessType accessType = TvlAccessType::atPreconfig;
    std::string proxyServer;
    std::string proxyPort = "8080";  // decimal text
    std::string proxyBypass = "127.0.0.1,";
    std::string proxyUserName;  // answer to HTTP 407
    std::string proxyPassword;  // plain form

    TvlCacheOptions cacheOptions = 0;
    TvlInternetOptions internetOptions = 0;
    TvlShowMessages showMessages = 0;           // mConnLost, mHostUnreachable, mNoFile, mPasswordRequest
    TvlRunMode runMode = TvlRunMode::rmNormal;  // the layer's messages are shown only in rmNormal
    bool warnOnCancel = true;                   // ask before honouring a cancel request
    TransferTexts texts;

    std::int32_t expectedSize = 0;  // 0 = ask the server
    std::uint64_t sizeLimit = 0;    // the most bytes of a file of unknown size; 0: no limit
    std::size_t blockSize = 12288;  // bytes per read pass
    // Synced to disk before the transfer counts as done: a file something is later built on (an
    // update file the updater takes over). Off for a copy that is read once and deleted.
    bool durable = true;
    // The SHA-256 of the bytes is computed as they arrive (TransferResult::sha256), so that a file
    // checked against a signature need not be read again.
    bool sha256 = false;

    std::string caFile;  // a PEM file of trusted certificates instead of the system's (tests)
    long connectTimeout = 60;  // seconds allowed to reach the server
    // Seconds the whole transfer may take, every request of it included (0: no deadline).
    long timeout = TransferLimits{}.fileTimeout;
    // A transfer slower than lowSpeedLimit bytes per second for lowSpeedTime seconds in a row
    // ends (a server that answers nothing at all included); 0 for either: no floor.
    long lowSpeedLimit = TransferLimits{}.lowSpeedLimit;
    long lowSpeedTime = TransferLimits{}.lowSpeedTime;

    bool operator==(const TransferRequest&) const = default;
};

// The size limit of a server information file: a real one is a few KB.
inline constexpr std::uint64_t kServerInfoSizeLimit = 16 * 1024 * 1024;

// Logins typed into the login dialog and accepted, by the place they were typed for, kept by
// whoever runs an update so that its other files need no second dialog. Never written anywhere.
class TypedLogins {
public:
    std::optional<platform::Login> Find(const std::string& place) const;
    void Remember(const std::string& place, const platform::Login& login) { logins_[place] = login; }
    void Clear() { logins_.clear(); }

private:
    std::map<std::string, platform::Login> logins_;
};

// What a transfer tells and asks while it runs. Every member has a harmless default, so a caller
// overrides only what it shows.
class TransferObserver {
public:
    // `prompter`: whom the defaults of AskLogin, Tell and AskYesNo ask (not owned); without one,
    // no one is asked: no login, no message, No.
    explicit TransferObserver(platform::Prompter* prompter = nullptr) : prompter_(prompter) {}
    virtual ~TransferObserver() = default;
    // True from the connection check to the end of the transfer, then false (also when it ends
    // by an error): while it runs, a Cancel button means this transfer.
    virtual void Running(bool /*running*/) {}
    // Once per block: bytes so far, the expected total (0 when unknown), the tick
    // (platform::TickCount) at which the first block was requested.
    virtual void Progress(std::uint64_t /*done*/, std::uint64_t /*total*/, std::uint64_t /*startTick*/) {}
    // About ten times a second while the transfer waits on the network; CancelRequested is read
    // right after it.
    virtual void Waiting() {}
    // Read after every block, and after every Waiting call: the user has asked to stop.
    virtual bool CancelRequested() { return false; }
    // The user answered No to the cancel question: the request is withdrawn.
    virtual void CancelWithdrawn() {}
    // A login accepted earlier for `place` (the server's "scheme://host:port", or the proxy's
    // "host:port"), offered before any dialog. The default remembers nothing.
    virtual std::optional<platform::Login> KnownLogin(const std::string& /*place*/) { return std::nullopt; }
    // The login dialog for `name` (the host, or the proxy server); nullopt: cancelled. The
    // default asks through the observer's prompter.
    virtual std::optional<platform::Login> AskLogin(const std::string& caption, const std::string& name);
    // A login typed into the dialog for `place` was accepted by the server or proxy.
    virtual void LoginAccepted(const std::string& /*place*/, const platform::Login& /*login*/) {}
    // A message box (OK) and the cancel question (true: Yes). The defaults go through the
    // observer's prompter.
    virtual void Tell(const std::string& caption, const std::string& text);
    virtual bool AskYesNo(const std::string& caption, const std::string& text);
    // The engine log of this transfer; the default is off.
    virtual const EngineLog& Log() const;

private:
    platform::Prompter* prompter_;
};

// An observer that offers and keeps typed logins in a TypedLogins its owner holds for an update.
class RememberingObserver : public TransferObserver {
public:
    explicit RememberingObserver(TypedLogins& logins, platform::Prompter* prompter = nullptr)
        : TransferObserver(prompter), logins_(logins)
    {
    }
    std::optional<platform::Login> KnownLogin(const std::string& place) override { return logins_.Find(place); }
    void LoginAccepted(const std::string& place, const platform::Login& login) override
    {
        logins_.Remember(place, login);
    }

private:
    TypedLogins& logins_;
};

struct TransferResult {
    bool ok = false;            // the whole file is in the target, of the expected size (on disk when durable)
    bool cancelled = false;     // the user stopped it
    bool offline = false;       // the host cannot be reached at all (InetIsConnected): nothing was sent
    long libraryCode = 0;       // the transfer library's code of the step that failed (0: none)
    long replyCode = 0;         // the server's last reply code
    std::string replyLine;      // and its text, without the line end
    // The wait the server asked for in its Retry-After header, in seconds from the moment the
    // transfer ended (a past date gives 0); nullopt when it gave none or none that can be read.
    std::optional<std::int64_t> retryAfterSeconds;
    std::string errorText;      // the library's error text, or the reason of a failed file operation
    std::uint64_t bytes = 0;    // of a transfer that is ok: the bytes in the target
    std::string sha256;         // and their SHA-256 (64 lower-case hex digits) when the request asked
};

// The connections of a run of transfers that belong together (an update check, a deployment
// check): the caller holds it for as long as the run lasts and passes it with each request. The
// next file from the same server then goes out on the connection the last one left open (HTTP
// keep-alive, one FTP control connection), a TLS session is resumed rather than negotiated again,
// and whether the machine has a route outside is read once. Each request keeps every limit and
// check of its own. Connections are kept only between requests with the same connection settings
// (access type, proxy and its login, certificates, internet options); a request with other ones
// starts afresh, and one without ioKeepConnection leaves no connection open. Everything is closed
// with the session or by Close(). One session serves one thread.
class TransferSession {
public:
    TransferSession();
    ~TransferSession();
    TransferSession(const TransferSession&) = delete;
    TransferSession& operator=(const TransferSession&) = delete;

    // Closes every connection and forgets what was read about the machine's routes.
    void Close();

    // Sends `request` before its turn, so that its answer comes in while the files before it are
    // fetched (the server works on a few requests at once); the InetDownloadFile call for the
    // same request later takes it up where it got, and every limit, check, log line and message
    // of the transfer is then as if it were sent at that call. Its bytes are held in memory until
    // then: nothing is written, nothing asked, nothing told. Only a small file (of a known size:
    // expectedSize, else sizeLimit) over HTTP(S) without a proxy is sent ahead, and only a few
    // at a time, so a server sees at most a few more connections than one; false when this one
    // is not (true, and nothing sent again, when the same request is on its way already). The
    // answers come in while the session's transfers run. Requests sent ahead that are never
    // taken up go with the session.
    bool SendAhead(const TransferRequest& request);

    struct State;  // the transfer layer's own

private:
    friend TransferResult InetDownloadFile(const TransferRequest& request, const std::string& target,
                                           TransferObserver& observer, TransferSession& session);
    std::unique_ptr<State> state_;
};

// Fetches request.url into `target` (created afresh, never through a link planted at its path;
// its folder is created when missing), one block of request.blockSize bytes per pass. `ok` when
// the whole file was received, is of the expected size when the request gives one (else within
// its size limit) and, for a durable request, is on disk. A failed transfer leaves no file at `target`. Failures are
// logged and, as the message switches say, told through the observer. A request with a control
// character in a text that reaches the server (URL, logins, proxy) is never sent: it fails at
// once, with the reason in errorText and the log. The server's answers
// are bounded: each status that asks again (401, 404, 407) is answered once, and the request's
// deadline and speed floor end a server that is too slow. Throws IoError when the
// target cannot be created or written; every handle is released and the target removed first.
// Nothing is shared between calls: transfers with different requests may run one after the
// other or on different threads.
TransferResult InetDownloadFile(const TransferRequest& request, const std::string& target, TransferObserver& observer);
// The same on the connections of `session`: what one call shares with the next is only the
// connections, their TLS sessions and the route found (see TransferSession).
TransferResult InetDownloadFile(const TransferRequest& request, const std::string& target, TransferObserver& observer,
                                TransferSession& session);

// Whether `url` can be reached at all: its host is a loopback address, or the machine has a
// route to somewhere other than itself. An offline machine thus fails before any connection.
bool InetIsConnected(const std::string& url);

}  // namespace vellum
