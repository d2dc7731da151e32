#include "engine/InetTransfer.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "engine/InetConnected.h"
#include "engine/InetCurl.h"
#include "engine/InetLog.h"
#include "engine/InetProxy.h"
#include "engine/UtilsCopy.h"
#include "engine/UtilsPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Environment.h"
#include "platform/WriteAll.h"

namespace vellum {
namespace {

using platform::Login;

// Everything one InetDownloadFile call holds. libcurl keeps session, connection and request in
// one easy handle: releasing it releases all three.
struct Transfer {
    Transfer(const TransferRequest& r, TransferObserver& o) : req(r), observer(o)
    {
        secrets = {req.password, req.proxyPassword};
    }
    const TransferRequest& req;
    TransferObserver& observer;
    TransferResult last;               // what libcurl and the server last said
    std::vector<std::string> secrets;  // passwords of this transfer, kept out of the log
    InetUrlParts url;
    bool http = false;       // an HTTP or HTTPS URL
    bool viaProxy = false;   // through the configured proxy (atUseProxy, host not bypassed)
    bool httpReply = false;  // answered in HTTP: an HTTP URL, or an FTP URL through the proxy
    std::optional<Login> typedLogin, typedProxyLogin;  // typed into the dialog during this transfer
    bool ftpLoginSent = false;  // the FTP login is in the request's Authorization header
    std::unique_ptr<CurlRequest> request;
    curl_slist* headers = nullptr;

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer()
    {
        request.reset();
        curl_slist_free_all(headers);
    }
    CURL* Handle() const { return request->Handle(); }

    bool Has(TvlInternetOption option) const { return Contains(req.internetOptions, option); }
    bool Has(TvlCacheOption option) const { return Contains(req.cacheOptions, option); }
    bool Shows(TvlShowMessage message) const { return Contains(req.showMessages, message); }
    bool NormalRun() const { return req.runMode == TvlRunMode::rmNormal; }
    void Tell(const std::string& text) const { observer.Tell(req.texts.caption, text); }
    void Log(const std::string& line) const { observer.Log().WriteLogLine(line); }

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
    void LogError() { LogInetError(observer.Log(), last.libraryCode, last, secrets); }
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

// ---- The steps -----------------------------------------------------------------------------

bool InetOpenSession(Transfer& t)
{
    t.request = std::make_unique<CurlRequest>();
    t.request->SetWaiting([&t] { t.observer.Waiting(); });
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
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, s.stallTimeout);
    switch (s.accessType) {
    case TvlAccessType::atPreconfig:
        break;  // libcurl follows http_proxy, https_proxy and no_proxy of the environment
    case TvlAccessType::atDirect:
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        break;
    case TvlAccessType::atUseProxy:
        break;  // decided per URL (UseProxy): libcurl's no-proxy list knows no wildcards
    }
    return true;
}

// With atUseProxy: the proxy for this URL, none when its host is on the bypass list.
void UseProxy(Transfer& t)
{
    const auto& s = t.req;
    if (s.accessType != TvlAccessType::atUseProxy)
        return;
    t.viaProxy = !ProxyBypassed(t.url.host, s.proxyBypass);
    curl_easy_setopt(t.Handle(), CURLOPT_PROXY, t.viaProxy ? (s.proxyServer + ":" + s.proxyPort).c_str() : "");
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
        return t.req.proxyServer + ":" + t.req.proxyPort;
    return t.url.scheme + "://" + t.url.host + ":" + std::to_string(t.req.port);
}

// The login accepted for this place earlier in the update, else, when the switch allows, what
// the user types into the login dialog now.
std::optional<Login> TypedLogin(Transfer& t, bool proxy)
{
    std::optional<Login> login = t.observer.KnownLogin(LoginPlace(t, proxy));
    if (!login && t.Shows(TvlShowMessage::mPasswordRequest)) {
        login = t.observer.AskLogin(t.req.texts.caption, proxy ? t.req.proxyServer : t.url.host);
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
        t.observer.LoginAccepted(LoginPlace(t, false), *t.typedLogin);
    if (t.typedProxyLogin)
        t.observer.LoginAccepted(LoginPlace(t, true), *t.typedProxyLogin);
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
// own, with a login typed into the login dialog.
void AnswerLogin(Transfer& t, bool proxy)
{
    if (!proxy && t.ftpLoginSent)
        return;  // a header sent once is not added again
    const auto& s = t.req;
    std::optional<Login> login;
    if (const std::string& user = proxy ? s.proxyUserName : s.userName; !user.empty())
        login = Login{user, proxy ? s.proxyPassword : s.password};
    else if (!t.Has(TvlInternetOption::ioNoAuthentication))
        login = TypedLogin(t, proxy);
    if (!login)
        return;
    CURL* h = t.Handle();
    if (!proxy && !t.http) {
        t.ftpLoginSent = true;
        t.headers = curl_slist_append(t.headers, BasicAuthorization(*login).c_str());
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, t.headers);
        return;
    }
    // Basic goes with the request at once; for anything else libcurl finds the method itself.
    long method = t.request->OnlyBasicOffered(proxy) ? CURLAUTH_BASIC : CURLAUTH_ANY;
    curl_easy_setopt(h, proxy ? CURLOPT_PROXYUSERNAME : CURLOPT_USERNAME, login->user.c_str());
    curl_easy_setopt(h, proxy ? CURLOPT_PROXYPASSWORD : CURLOPT_PASSWORD, login->password.c_str());
    curl_easy_setopt(h, proxy ? CURLOPT_PROXYAUTH : CURLOPT_HTTPAUTH, method);
}

// Sends the request until it is answered with 200; a login is tried once, and the same
// status twice in a row ends it.
bool InetSendRequest(Transfer& t)
{
    long previous = 0;
    for (;;) {
        t.request->Start();
        t.NoteLast();
        if (t.request->ConnectFailed()) {
            ReportConnectFailure(t);
            return false;
        }
        long status = t.request->Status();
        if (status == 0 || status == previous)
            return false;
        switch (status) {
        case 200:
            ReportAcceptedLogins(t);
            return true;
        case 400:
            t.Log("Error: HTTP_STATUS_BAD_REQUEST, Error code: 400.");
            t.Log("The request could not be processed by the server due to invalid syntax.");
            return false;
        case 401:
            AnswerLogin(t, false);
            break;
        case 404:
            if (t.Shows(TvlShowMessage::mNoFile) && t.NormalRun()) {
                t.Tell(t.req.texts.fileNotFound + t.url.fileName);
                return false;
            }
            break;
        case 407:
            AnswerLogin(t, true);
            break;
        default:  // 302 included: a redirect that was not followed
            return false;
        }
        previous = status;
    }
}

bool InetOpenFtpFile(Transfer& t)
{
    t.request->Start();
    t.NoteLast();
    if (t.request->ConnectFailed()) {
        ReportConnectFailure(t);
        return false;
    }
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

bool OpenFile(Transfer& t)
{
    const std::string& url = t.req.url;
    if (!InetOpenSession(t))
        return false;
    auto parts = InetCrackUrl(url);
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
    if (t.httpReply)
        return InetOpenRequest(t) && InetSendRequest(t);
    return InetOpenFtpFile(t);
}

// Asks the user whether a requested cancel stands; true when the transfer is to stop.
bool CancelStands(Transfer& t)
{
    if (!t.observer.CancelRequested())
        return false;
    if (!t.req.warnOnCancel || t.observer.AskYesNo(t.req.texts.caption, t.req.texts.cancelQuestion))
        return true;
    t.observer.CancelWithdrawn();
    return false;
}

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
    const std::uint64_t start = platform::TickCount();
    std::uint64_t done = 0;
    for (;;) {
        std::size_t want = s.blockSize;
        if (limit != 0)
            want = static_cast<std::size_t>(std::min<std::uint64_t>(want, limit + 1 - done));
        auto block = t.request->Read(want);
        if (block) {
            file.Write(*block);
            done += block->size();
        } else {
            t.NoteLast();
            if (t.Shows(TvlShowMessage::mConnLost)) {
                t.LogFailure(("Connection lost downloading file: " + t.url.fileName).c_str());
                if (t.NormalRun())
                    t.Tell(s.texts.connectionLost + t.url.fileName);
            }
        }
        const bool cancelled = CancelStands(t);
        t.observer.Progress(done, total, start);
        if (cancelled) {
            t.last.cancelled = true;
            return false;
        }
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
    file.Sync();
    return true;
}

}  // namespace

TransferResult InetDownloadFile(const TransferRequest& request, const std::string& target, TransferObserver& observer)
{
    if (!InetIsConnected(request.url))
        return {};
    struct Running {
        TransferObserver& observer;
        explicit Running(TransferObserver& o) : observer(o) { observer.Running(true); }
        ~Running() { observer.Running(false); }
    } running(observer);

    Transfer t(request, observer);  // declared after `running`: the handles go before it ends
    bool ok = false;
    try {
        ok = OpenFile(t) && Receive(t, target);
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
    return t.last;
}

}  // namespace vellum
