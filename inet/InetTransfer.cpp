#include "inet/InetTransfer.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "inet/InetConnected.h"
#include "inet/InetCurl.h"
#include "inet/InetLog.h"
#include "inet/InetProxy.h"
#include "utils/UtilsCopy.h"
#include "utils/UtilsPaths.h"
#include "model/Text.h"
#include "platform/AtomicFile.h"
#include "platform/Environment.h"
#include "platform/WriteAll.h"

namespace vellum {
namespace {

using platform::Login;

// The connection settings of a request: connections and TLS sessions are shared only between
// requests that agree on every one of them.
std::string ConnectionSettings(const TransferRequest& r)
{
    const std::string fields[] = {std::to_string(static_cast<int>(r.accessType)),
                                  r.proxyServer,
                                  r.proxyPort,
                                  r.proxyBypass,
                                  r.proxyUserName,
                                  r.proxyPassword,
                                  r.caFile,
                                  std::to_string(r.internetOptions)};
    std::string key;
    for (const std::string& field : fields) {
        key += std::to_string(field.size()) + ':';  // lengths first: no two lists give one key
        key += field;
    }
    return key;
}

}  // namespace

namespace {

// Everything one InetDownloadFile call holds; the request (libcurl's handles) is the session's,
// lent for this transfer and handed back ready for the next one.
struct Transfer {
    Transfer(const TransferRequest& r, TransferObserver& o) : req(r), observer(&o)
    {
        secrets = {req.password, req.proxyPassword};
        if (req.timeout > 0)
            deadline = std::chrono::steady_clock::now() + std::chrono::seconds(req.timeout);
    }
    const TransferRequest& req;
    TransferObserver* observer;  // a quiet one while the request is sent ahead of its turn
    TransferResult last;               // what libcurl and the server last said
    std::vector<std::string> secrets;  // passwords of this transfer, kept out of the log
    InetUrlParts url;
    bool http = false;       // an HTTP or HTTPS URL
    bool viaProxy = false;   // through a proxy: the configured one, or the environment's for atPreconfig
    std::string proxy;       // that proxy's address ("host:port")
    bool httpReply = false;  // answered in HTTP: an HTTP URL, or an FTP URL through the proxy
    std::optional<Login> typedLogin, typedProxyLogin;  // typed into the dialog during this transfer
    bool ftpLoginSent = false;  // the FTP login is in the request's Authorization header
    CurlRequest* request = nullptr;  // the session's
    bool sentAhead = false;          // sent before its turn, and not yet run (SendAhead)
    curl_slist* headers = nullptr;
    // When the whole transfer is to have ended; none without a timeout.
    std::optional<std::chrono::steady_clock::time_point> deadline;

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer()
    {
        // Ends the request before its headers go: libcurl holds a pointer to them until then.
        if (request)
            request->Reuse();
        curl_slist_free_all(headers);
    }
    CURL* Handle() const { return request->Handle(); }

    bool Has(TvlInternetOption option) const { return Contains(req.internetOptions, option); }
    bool Has(TvlCacheOption option) const { return Contains(req.cacheOptions, option); }
    bool Shows(TvlShowMessage message) const { return Contains(req.showMessages, message); }
    bool NormalRun() const { return req.runMode == TvlRunMode::rmNormal; }
    void Tell(const std::string& text) const { observer->Tell(req.texts.caption, text); }
    void Log(const std::string& line) const { observer->Log().WriteLogLine(line); }

    // Takes over what the request last heard; `error` stands for a step that failed before it.
    void NoteLast(long error = 0)
    {
        if (request) {
            last.libraryCode = request->Error();
            last.replyCode = request->ReplyCode();
            last.replyLine = request->ReplyLine();
            last.retryAfterSeconds = request->RetryAfterSeconds();
            last.errorText = request->ErrorText();
        }
        if (error != 0) {
            last.libraryCode = error;
            last.errorText = curl_easy_strerror(static_cast<CURLcode>(error));
        }
    }
    // The two (with a reason three) lines about the last response.
    void LogError() { LogInetError(observer->Log(), last.libraryCode, last, secrets); }
    void LogFailure(const char* text)
    {
        Log(text);
        LogError();
    }
};

// Certificate check of ioIgnoreCertificateDateInvalid: an expired or not yet valid certificate
// passes, every other fault still fails.
int AcceptDateErrorsOnly(int ok, X509_STORE_CTX* store)
{
    if (!ok) {
        int error = X509_STORE_CTX_get_error(store);
        if (error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID) {
            X509_STORE_CTX_set_error(store, X509_V_OK);
            return 1;
        }
    }
    return ok;
}

CURLcode UseDateTolerantCheck(CURL*, void* sslContext, void*)
{
    SSL_CTX_set_verify(static_cast<SSL_CTX*>(sslContext), SSL_VERIFY_PEER, &AcceptDateErrorsOnly);
    return CURLE_OK;
}

// The target file, closed however the transfer ends. It is always created fresh: a leftover file
// or link is removed first, a link planted at the path in between is not followed, and anything
// else at the path (a device, a folder) is refused untouched.
class TargetFile {
public:
    explicit TargetFile(const std::string& path) : path_(path)
    {
        auto folder = std::filesystem::path(path).parent_path();
        if (!folder.empty())
            CreateDirectoryPath(folder.string());
        fd_ = platform::CreateFreshFile(path, 0644);
        if (fd_ < 0)
            Fail("Cannot create");
    }
    ~TargetFile() { ::close(fd_); }
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    void Write(std::span<const char> bytes)
    {
        if (!platform::WriteAll(fd_, bytes.data(), bytes.size()))
            Fail("Cannot write");
    }

    // Makes the whole file durable: the updater may take it over by a hard link without
    // syncing it again.
    void Sync()
    {
        if (::fsync(fd_) != 0)
            Fail("Cannot write");
    }

private:
    [[noreturn]] void Fail(const char* what)
    {
        throw IoError(std::string(what) + " \"" + path_ + "\": " + std::strerror(errno));
    }

    std::string path_;
    int fd_ = -1;
};

// Asks the user whether a requested cancel stands; true when the transfer is to stop, which it
// then records.
bool CancelStands(Transfer& t)
{
    if (!t.observer->CancelRequested())
        return false;
    if (!t.req.warnOnCancel || t.observer->AskYesNo(t.req.texts.caption, t.req.texts.cancelQuestion)) {
        t.last.cancelled = true;
        return true;
    }
    t.observer->CancelWithdrawn();
    return false;
}

// A byte that would end or split a request line or a login: CR and LF above all, and every
// other control character, none of which belongs in a URL, a name or a password.
bool HoldsControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// The first text of the request that reaches a request line or a login and holds a control
// character, by what it is; nullopt when there is none. The bypass list is only read here.
std::optional<std::string> UnsafeField(const TransferRequest& r)
{
    const std::pair<const char*, const std::string*> fields[] = {
        {"URL", &r.url},
        {"user name", &r.userName},
        {"password", &r.password},
        {"proxy server", &r.proxyServer},
        {"proxy port", &r.proxyPort},
        {"proxy user name", &r.proxyUserName},
        {"proxy password", &r.proxyPassword},
    };
    for (const auto& [what, text] : fields)
        if (HoldsControl(*text))
            return what;
    return std::nullopt;
}

// Ends a transfer that would send a control character, before anything is sent.
void RefuseControl(Transfer& t, const std::string& what)
{
    t.last.errorText = "The " + what + " holds a control character; nothing was sent.";
    t.Log("Request refused. " + t.last.errorText);
}

// Sets libcurl's deadline to what is left of the transfer's time.
void SetDeadline(Transfer& t)
{
    if (t.deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*t.deadline -
                                                                                 std::chrono::steady_clock::now());
        // libcurl reads 0 as "no timeout": a deadline already past leaves the least it takes.
        curl_easy_setopt(t.Handle(), CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(left.count(), 1)));
    }
}

// Sends the request (again), within what is left of the transfer's time. A request sent ahead
// of its turn is run on from where it got meanwhile.
void StartRequest(Transfer& t)
{
    if (t.sentAhead) {
        t.sentAhead = false;
        t.request->Continue();
        return;
    }
    SetDeadline(t);
    t.request->Start();
}

// ---- The steps -----------------------------------------------------------------------------

// Takes `request` (libcurl's handles) for this transfer and sets the options of every request.
bool InetOpenSession(Transfer& t, CurlRequest& request)
{
    t.request = &request;
    if (!t.request->Valid()) {
        t.NoteLast(CURLE_FAILED_INIT);
        t.LogFailure("Failed to open http session.");
        return false;
    }
    const auto& s = t.req;
    CURL* h = t.Handle();
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Vellum");
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, s.connectTimeout);
    // Cookies live for one transfer, also on a handle that carried others before.
    curl_easy_setopt(h, CURLOPT_COOKIELIST, "ALL");
    if (s.lowSpeedLimit > 0 && s.lowSpeedTime > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, s.lowSpeedLimit);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, s.lowSpeedTime);
    }
    switch (s.accessType) {
    case TvlAccessType::atPreconfig:
        break;  // the environment's proxy, decided per URL (UseProxy)
    case TvlAccessType::atDirect:
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        break;
    case TvlAccessType::atUseProxy:
        break;  // decided per URL (UseProxy): libcurl's no-proxy list knows no wildcards
    }
    return true;
}

// While the network keeps the transfer waiting, the host's window stays alive and its Cancel
// button is looked at after every pass (ten a second at least).
void WatchWaiting(Transfer& t)
{
    t.request->SetWaiting([&t] {
        t.observer->Waiting();
        return CancelStands(t);
    });
}

// The proxy for this URL: with atUseProxy the configured one unless its host is on the bypass
// list; with atPreconfig the one the environment names for its scheme. The decision is made here
// and handed to libcurl whole (its own reading of no_proxy is switched off), so that an FTP file
// through any proxy is answered in HTTP and its status and login are handled as such.
void UseProxy(Transfer& t)
{
    const auto& s = t.req;
    if (s.accessType == TvlAccessType::atUseProxy) {
        if (!ProxyBypassed(t.url.host, s.proxyBypass))
            t.proxy = s.proxyServer + ":" + s.proxyPort;
    } else if (s.accessType == TvlAccessType::atPreconfig) {
        t.proxy = EnvironmentProxy(t.url.scheme, t.url.host);
        curl_easy_setopt(t.Handle(), CURLOPT_NOPROXY, "");
    } else {
        return;
    }
    // A SOCKS proxy carries the FTP connection itself; only an HTTP proxy answers for the server.
    t.viaProxy = !t.proxy.empty() && !LowerText(t.proxy).starts_with("socks");
    curl_easy_setopt(t.Handle(), CURLOPT_PROXY, t.proxy.c_str());
}

void ReportConnectFailure(Transfer& t)
{
    t.LogFailure("Failed to connect to resource.");
    if (t.Shows(TvlShowMessage::mHostUnreachable) && t.NormalRun())
        t.Tell(t.req.texts.hostUnreachable + "\r" + t.url.host);
}

// Points the request at the host and the configured port. libcurl connects with the first
// request, so a refused connection is reported by the step that sends it.
bool InetConnect(Transfer& t)
{
    const auto& s = t.req;
    CURL* h = t.Handle();
    std::string url = (t.http ? t.url.scheme : std::string("ftp")) + "://" + t.url.host;
    if (s.port > 0)
        url += ":" + std::to_string(s.port);
    url += t.url.path;
    CURLcode rc = curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    if (!t.httpReply && rc == CURLE_OK) {
        // Passive mode (libcurl's default), binary transfers, one change to the URL's directory
        // relative to the login directory, then the file.
        if (!s.userName.empty()) {
            curl_easy_setopt(h, CURLOPT_USERNAME, s.userName.c_str());
            curl_easy_setopt(h, CURLOPT_PASSWORD, s.password.c_str());
        }
        curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
    }
    if (rc != CURLE_OK) {
        t.NoteLast(rc);
        ReportConnectFailure(t);
        return false;
    }
    return true;
}

std::string RedirectProtocols(const Transfer& t)
{
    if (t.url.scheme == "https")
        return t.Has(TvlInternetOption::ioIgnoreRedirectToHTTP) ? "https,http" : "https";
    return t.Has(TvlInternetOption::ioIgnoreRedirectToHTTPS) ? "http,https" : "http";
}

// A GET of the URL's path with the request options.
bool InetOpenRequest(Transfer& t)
{
    using enum TvlInternetOption;
    CURL* h = t.Handle();
    CURLcode rc = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK)
            rc = curl_easy_setopt(h, option, value);
    };

    t.headers = curl_slist_append(t.headers, "Accept:");  // no accept types
    // There is no local cache: of the cache options only the ones that speak to proxies and
    // servers mean something. coReloadIfNoExpireInformation, coReloadUpdatedObjects,
    // coNoCacheWrite, coCreateTempFilesIfCantCache and coUseCacheIfNetFail have no effect.
    if (t.Has(TvlCacheOption::coAlwaysReload) || t.Has(TvlCacheOption::coPragmaNoCache)) {
        t.headers = curl_slist_append(t.headers, "Pragma: no-cache");
        t.headers = curl_slist_append(t.headers, "Cache-Control: no-cache");
    }
    set(CURLOPT_HTTPHEADER, t.headers);

    // An FTP file through the proxy is not redirected: the proxy answers for the FTP server.
    set(CURLOPT_FOLLOWLOCATION, t.Has(ioNoAutoRedirect) || !t.http ? 0L : 1L);
    set(CURLOPT_MAXREDIRS, 20L);
    set(CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocols(t).c_str());
    if (!t.Has(ioNoCookies))
        set(CURLOPT_COOKIEFILE, "");  // the cookie engine, for this transfer only
    set(CURLOPT_FORBID_REUSE, t.Has(ioKeepConnection) ? 0L : 1L);
    // ioNoCookieDialog: the layer has no dialogs of its own to suppress. ioSecure: no effect.

    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, t.Has(ioIgnoreCertificateInvalid) ? 0L : 2L);
    if (!t.req.caFile.empty())
        set(CURLOPT_CAINFO, t.req.caFile.c_str());
    if (t.Has(ioIgnoreCertificateDateInvalid))
        set(CURLOPT_SSL_CTX_FUNCTION, &UseDateTolerantCheck);

    if (rc != CURLE_OK) {
        t.NoteLast(rc);
        t.LogFailure("Failed to open http request.");
        return false;
    }
    return true;
}

// Where a typed login belongs: the proxy, or the server's scheme, host and port.
std::string LoginPlace(const Transfer& t, bool proxy)
{
    if (proxy)
        return t.proxy.empty() ? t.req.proxyServer + ":" + t.req.proxyPort : t.proxy;
    return t.url.scheme + "://" + t.url.host + ":" + std::to_string(t.req.port);
}

// The login accepted for this place earlier in the update, else, when the switch allows, what
// the user types into the login dialog now.
std::optional<Login> TypedLogin(Transfer& t, bool proxy)
{
    std::optional<Login> login = t.observer->KnownLogin(LoginPlace(t, proxy));
    if (!login && t.Shows(TvlShowMessage::mPasswordRequest)) {
        const std::string& proxyName = t.req.accessType == TvlAccessType::atUseProxy ? t.req.proxyServer : t.proxy;
        login = t.observer->AskLogin(t.req.texts.caption, proxy ? proxyName : t.url.host);
        (proxy ? t.typedProxyLogin : t.typedLogin) = login;
    }
    if (login)
        t.secrets.push_back(login->password);
    return login;
}

// Logins typed during a transfer that the server or proxy accepted serve the rest of the update.
void ReportAcceptedLogins(const Transfer& t)
{
    if (t.typedLogin)
        t.observer->LoginAccepted(LoginPlace(t, false), *t.typedLogin);
    if (t.typedProxyLogin)
        t.observer->LoginAccepted(LoginPlace(t, true), *t.typedProxyLogin);
}

// "Authorization: Basic ..." for `login`. libcurl would write the login of an FTP URL into the
// request line it sends to an HTTP proxy, where the proxy's log keeps it; this header carries
// it instead.
std::string BasicAuthorization(const Login& login)
{
    const std::string plain = login.user + ":" + login.password;
    std::string encoded(4 * ((plain.size() + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                 reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    encoded.resize(static_cast<std::size_t>(std::max(length, 0)));
    return "Authorization: Basic " + encoded;
}

// Answers a login request of the server (401) or the proxy (407): with the configured login
// (whatever ioNoAuthentication says), else, unless ioNoAuthentication forbids answering on its
// own, with a login typed into the login dialog (or accepted earlier). False when that login
// holds a control character: the transfer ends, nothing sent.
bool AnswerLogin(Transfer& t, bool proxy)
{
    if (!proxy && t.ftpLoginSent)
        return true;  // a header sent once is not added again
    const auto& s = t.req;
    std::optional<Login> login;
    if (const std::string& user = proxy ? s.proxyUserName : s.userName; !user.empty())
        login = Login{user, proxy ? s.proxyPassword : s.password};
    else if (!t.Has(TvlInternetOption::ioNoAuthentication))
        login = TypedLogin(t, proxy);
    if (!login)
        return true;
    if (HoldsControl(login->user) || HoldsControl(login->password)) {
        RefuseControl(t, proxy ? "proxy login" : "login");
        return false;
    }
    CURL* h = t.Handle();
    if (!proxy && !t.http) {
        t.ftpLoginSent = true;
        t.headers = curl_slist_append(t.headers, BasicAuthorization(*login).c_str());
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, t.headers);
        return true;
    }
    // Basic goes with the request at once; for anything else libcurl finds the method itself.
    long method = t.request->OnlyBasicOffered(proxy) ? CURLAUTH_BASIC : CURLAUTH_ANY;
    curl_easy_setopt(h, proxy ? CURLOPT_PROXYUSERNAME : CURLOPT_USERNAME, login->user.c_str());
    curl_easy_setopt(h, proxy ? CURLOPT_PROXYPASSWORD : CURLOPT_PASSWORD, login->password.c_str());
    curl_easy_setopt(h, proxy ? CURLOPT_PROXYAUTH : CURLOPT_HTTPAUTH, method);
    return true;
}

// "401, 404, 401": the statuses of a loop that was given up.
std::string StatusList(const std::vector<long>& statuses)
{
    std::string text;
    for (long status : statuses)
        text += (text.empty() ? "" : ", ") + std::to_string(status);
    return text;
}

// Sends the request and notes what came of it; false when it was stopped or could not
// connect (the failure reported).
bool StartAndConnect(Transfer& t)
{
    StartRequest(t);
    t.NoteLast();
    if (t.request->Stopped())
        return false;
    if (t.request->ConnectFailed()) {
        ReportConnectFailure(t);
        return false;
    }
    return true;
}

// Sends the request until it is answered with 200. Each status that asks for another request
// (401, 404, 407) is answered once: a login is tried once for the server and once for the proxy,
// a missing file asked for once more, so that no transfer sends more than four requests
// whatever the server answers. The same status twice in a row ends it quietly; a status seen
// before, after another one (a server alternating 401 and 404, say), ends it with a log line.
bool InetSendRequest(Transfer& t)
{
    std::vector<long> answered;
    for (;;) {
        if (!StartAndConnect(t))
            return false;
        long status = t.request->Status();
        if (status == 0 || (!answered.empty() && status == answered.back()))
            return false;
        if (std::find(answered.begin(), answered.end(), status) != answered.end()) {
            answered.push_back(status);
            t.last.errorText = "The server answered " + StatusList(answered) + "; no further request was sent.";
            t.Log("Request given up. " + t.last.errorText);
            return false;
        }
        switch (status) {
        case 200:
            ReportAcceptedLogins(t);
            return true;
        case 400:
            t.Log("Error: HTTP_STATUS_BAD_REQUEST, Error code: 400.");
            t.Log("The request could not be processed by the server due to invalid syntax.");
            return false;
        case 401:
            if (!AnswerLogin(t, false))
                return false;
            break;
        case 404:
            if (t.Shows(TvlShowMessage::mNoFile) && t.NormalRun()) {
                t.Tell(t.req.texts.fileNotFound + t.url.fileName);
                return false;
            }
            break;
        case 407:
            if (!AnswerLogin(t, true))
                return false;
            break;
        default:  // 302 included: a redirect that was not followed
            return false;
        }
        answered.push_back(status);
    }
}

bool InetOpenFtpFile(Transfer& t)
{
    if (!StartAndConnect(t))
        return false;
    if (t.request->Failed()) {
        t.LogFailure("Failed to open ftp file.");
        if (t.Shows(TvlShowMessage::mNoFile) && t.NormalRun())
            t.Tell(t.req.texts.fileNotFound + t.url.fileName);
        return false;
    }
    return true;
}

// The Content-Length of the response, or the size of the FTP file. The response in hand
// already carries it: nothing is sent again.
std::uint64_t InetGetFileSize(Transfer& t)
{
    auto size = t.request->ContentLength();
    if (!size && t.httpReply) {
        t.Log("Cannot retrieve file size information for " + UrlForLog(t.url.fullUrl, t.req.port));
        t.LogError();
    }
    return size.value_or(0);
}

// Sets `request` up for the transfer: its options, the URL, the proxy and the request's
// headers. False (reported) when it cannot be.
bool PrepareRequest(Transfer& t, CurlRequest& request)
{
    if (!InetOpenSession(t, request))
        return false;
    auto parts = InetCrackUrl(t.req.url);
    if (!parts)
        return false;
    t.url = std::move(*parts);
    t.http = t.url.scheme == "http" || t.url.scheme == "https";
    UseProxy(t);
    // An FTP file through an HTTP proxy comes in an HTTP answer of the proxy, whose status counts.
    t.httpReply = t.http || t.viaProxy;
    t.request->SetHttp(t.httpReply);
    if (!InetConnect(t))
        return false;
    return !t.httpReply || InetOpenRequest(t);
}

// Sends the prepared request until the file is there to be read.
bool OpenFile(Transfer& t)
{
    if (t.httpReply)
        return InetSendRequest(t);
    return InetOpenFtpFile(t);
}

// The SHA-256 of a file's bytes as they arrive, when the request asks for it: the caller need
// not read the file again to check it.
class Sha256 {
public:
    explicit Sha256(bool wanted) : context_(wanted ? EVP_MD_CTX_new() : nullptr)
    {
        if (context_ && EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1)
            Drop();
    }
    ~Sha256() { Drop(); }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Add(std::span<const char> bytes)
    {
        if (context_ && EVP_DigestUpdate(context_, bytes.data(), bytes.size()) != 1)
            Drop();
    }
    // 64 lower-case hex digits; empty when it was not asked for or OpenSSL failed.
    std::string Hex()
    {
        unsigned char value[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!context_ || EVP_DigestFinal_ex(context_, value, &length) != 1)
            return {};
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned int i = 0; i < length; ++i) {
            hex += kDigits[value[i] >> 4];
            hex += kDigits[value[i] & 0x0F];
        }
        return hex;
    }

private:
    void Drop()
    {
        EVP_MD_CTX_free(context_);
        context_ = nullptr;
    }
    EVP_MD_CTX* context_;
};

std::string WrongSize(std::uint64_t expected, const std::string& received)
{
    return "Wrong file size: expected " + std::to_string(expected) + " bytes, received " + received + " bytes.";
}

// The read passes; true when the body came whole, of the expected size when one is given, and
// is on disk. Never more than the limit and one byte are written: that byte shows a body too long.
bool Receive(Transfer& t, const std::string& target)
{
    const auto& s = t.req;
    const std::uint64_t expected = static_cast<std::uint32_t>(s.expectedSize);
    const std::uint64_t total = expected != 0 ? expected : InetGetFileSize(t);
    const std::uint64_t limit = expected != 0 ? expected : s.sizeLimit;  // 0: none
    TargetFile file(target);
    Sha256 digest(s.sha256);
    const std::uint64_t start = platform::TickCount();
    std::uint64_t done = 0;
    for (;;) {
        std::size_t want = s.blockSize;
        if (limit != 0)
            want = static_cast<std::size_t>(std::min<std::uint64_t>(want, limit + 1 - done));
        auto block = t.request->Read(want);
        if (block) {
            file.Write(*block);
            digest.Add(*block);
            done += block->size();
        } else if (t.request->Stopped()) {
            t.NoteLast();
        } else {
            t.NoteLast();
            if (t.Shows(TvlShowMessage::mConnLost)) {
                t.LogFailure(("Connection lost downloading file: " + t.url.fileName).c_str());
                if (t.NormalRun())
                    t.Tell(s.texts.connectionLost + t.url.fileName);
            }
        }
        const bool cancelled = t.last.cancelled || CancelStands(t);
        t.observer->Progress(done, total, start);
        if (cancelled)
            return false;
        if (!block)
            return false;
        if (limit != 0 && done > limit) {
            t.Log(expected != 0 ? WrongSize(expected, "more than " + std::to_string(expected))
                                : "File too large: more than " + std::to_string(limit) + " bytes received.");
            return false;
        }
        if (block->empty())
            break;
    }
    if (expected != 0 && done != expected) {
        t.Log(WrongSize(expected, std::to_string(done)));
        return false;
    }
    if (s.durable)
        file.Sync();
    t.last.bytes = done;
    t.last.sha256 = digest.Hex();
    return true;
}

// A request sent before its turn (TransferSession::SendAhead): its handles, and the transfer
// that runs it when InetDownloadFile is called for the same request.
struct Ahead {
    TransferRequest request;             // as sent: the transfer refers to it
    std::unique_ptr<CurlRequest> curl;
    std::unique_ptr<Transfer> transfer;  // declared last: it ends the request before the rest goes
};

// Only a small file is sent ahead: its whole answer fits the request's buffer, so it never holds
// a connection paused, nor runs into its deadline while the files before it are fetched.
constexpr std::uint64_t kAheadSizeAtMost = 256 * 1024;
// At most this many requests are sent ahead at once, so at most one more connection than that
// is open to a server.
constexpr std::size_t kAheadAtMost = 4;

}  // namespace

// libcurl keeps the connections in the multi handle (the pool) that every request of the
// session runs in, and the TLS sessions in each easy handle; the session keeps them from one
// transfer to the next.
struct TransferSession::State {
    std::string settings;                    // the connection settings the pool was made for
    std::unique_ptr<CurlPool> pool;          // outlives the requests below
    std::unique_ptr<CurlRequest> request;    // the one that carries transfers not sent ahead
    std::deque<std::unique_ptr<Ahead>> ahead;  // sent ahead, in the order sent
    std::vector<std::unique_ptr<CurlRequest>> idle;  // handles of requests sent ahead earlier
    std::optional<bool> outsideRoute;        // the machine's routes, once read
    TransferObserver quiet;                  // what a request sent ahead reports to: no one

    ~State()
    {
        ahead.clear();
        idle.clear();
        request.reset();
    }

    // The pool for requests with the connection settings of `r`: the old one, with every request
    // in it, goes when they differ (its connections close before new ones open).
    CurlPool& PoolFor(const TransferRequest& r)
    {
        std::string wanted = ConnectionSettings(r);
        if (!pool || !pool->Valid() || wanted != settings) {
            ahead.clear();
            idle.clear();
            request.reset();
            pool.reset();
            pool = std::make_unique<CurlPool>(static_cast<long>(kAheadAtMost + 1));
            settings = std::move(wanted);
        }
        return *pool;
    }

    CurlRequest& RequestFor(const TransferRequest& r)
    {
        CurlPool& current = PoolFor(r);
        if (!request)
            request = std::make_unique<CurlRequest>(current);
        return *request;
    }

    // The request sent ahead for `r`, taken out of the session; those sent before it are not
    // wanted any more and go.
    std::unique_ptr<Ahead> TakeAhead(const TransferRequest& r)
    {
        const auto match = std::find_if(ahead.begin(), ahead.end(), [&](const auto& a) { return a->request == r; });
        if (match == ahead.end())
            return nullptr;  // one not sent ahead (a large file, say) between those that were
        std::unique_ptr<Ahead> taken = std::move(*match);
        ahead.erase(ahead.begin(), match + 1);
        return taken;
    }

    // The handles of a request sent ahead, ready for the next one.
    void Keep(std::unique_ptr<Ahead> done)
    {
        done->transfer.reset();
        idle.push_back(std::move(done->curl));
    }

    // Whether `url` can be reached (InetIsConnected), the routing tables read once per session.
    bool Connected(const std::string& url)
    {
        if (!NeedsOutsideRoute(url))
            return true;
        if (!outsideRoute)
            outsideRoute = MachineHasOutsideRoute();
        return *outsideRoute;
    }
};

TransferSession::TransferSession() : state_(std::make_unique<State>()) {}
TransferSession::~TransferSession() = default;

void TransferSession::Close() { state_ = std::make_unique<State>(); }

bool TransferSession::SendAhead(const TransferRequest& request)
{
    State& s = *state_;
    if (std::any_of(s.ahead.begin(), s.ahead.end(), [&](const auto& a) { return a->request == request; }))
        return true;  // on its way already
    const std::uint64_t size =
        request.expectedSize > 0 ? static_cast<std::uint64_t>(request.expectedSize) : request.sizeLimit;
    if (s.ahead.size() >= kAheadAtMost || size == 0 || size > kAheadSizeAtMost || UnsafeField(request) ||
        !s.Connected(request.url))
        return false;
    CurlPool& pool = s.PoolFor(request);
    auto entry = std::make_unique<Ahead>();
    entry->request = request;
    if (s.idle.empty()) {
        entry->curl = std::make_unique<CurlRequest>(pool);
    } else {
        entry->curl = std::move(s.idle.back());
        s.idle.pop_back();
    }
    entry->transfer = std::make_unique<Transfer>(entry->request, s.quiet);
    Transfer& t = *entry->transfer;
    // Only HTTP(S) straight from the server: an FTP server counts the connections of each login,
    // and the first answer through a proxy may ask for its login.
    if (!PrepareRequest(t, *entry->curl) || !t.http || t.viaProxy)
        return false;
    SetDeadline(t);
    t.request->Send();
    t.sentAhead = true;
    s.ahead.push_back(std::move(entry));
    pool.Perform();  // starts connecting: the rest happens while other requests of the pool run
    return true;
}

TransferResult InetDownloadFile(const TransferRequest& request, const std::string& target, TransferObserver& observer)
{
    TransferSession once;
    return InetDownloadFile(request, target, observer, once);
}

TransferResult InetDownloadFile(const TransferRequest& request, const std::string& target, TransferObserver& observer,
                                TransferSession& session)
{
    TransferSession::State& state = *session.state_;
    if (auto unsafe = UnsafeField(request)) {
        Transfer refused(request, observer);
        RefuseControl(refused, *unsafe);
        return refused.last;
    }
    if (!state.Connected(request.url)) {
        TransferResult offline;
        offline.offline = true;
        return offline;
    }
    struct Running {
        TransferObserver& observer;
        explicit Running(TransferObserver& o) : observer(o) { observer.Running(true); }
        ~Running() { observer.Running(false); }
    } running(observer);

    // Declared after `running`: the handles go before it ends.
    std::unique_ptr<Ahead> ahead = state.TakeAhead(request);
    std::optional<Transfer> own;
    Transfer& t = ahead ? *ahead->transfer : own.emplace(request, observer);
    t.observer = &observer;
    bool ok = false;
    try {
        const bool prepared = ahead || PrepareRequest(t, state.RequestFor(request));
        if (prepared)
            WatchWaiting(t);
        ok = prepared && OpenFile(t) && Receive(t, target);
    } catch (...) {
        platform::RemoveFileOrLink(target);
        throw;
    }
    if (!ok) {
        platform::RemoveFileOrLink(target);  // a failed transfer leaves no target, partial or old
        if (!t.last.cancelled)
            t.LogFailure("INet download terminated due to error.");
    }
    t.last.ok = ok;
    TransferResult result = t.last;
    if (ahead)
        state.Keep(std::move(ahead));
    return result;
}

}  // namespace vellum
