#include "engine/InetTransfer.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "engine/InetCurl.h"
#include "engine/UtilsCopy.h"
#include "engine/UtilsPaths.h"
#include "platform/Environment.h"
#include "platform/Prompter.h"

namespace vellum {
namespace {

using platform::CurrentPrompter;
using platform::Login;
using platform::MsgButtons;
using platform::MsgKind;
using platform::MsgResult;

// Everything one InetDownloadFile call holds. libcurl keeps session, connection and request in
// one easy handle: releasing it releases all three.
struct Transfer {
    InetUrlParts url;
    bool http = false;
    std::unique_ptr<CurlRequest> request;
    curl_slist* headers = nullptr;

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer()
    {
        request.reset();
        curl_slist_free_all(headers);
    }
    CURL* Handle() const { return request->Handle(); }
};

TransferSettings& Settings() { return InetSettings(); }
bool Has(TvlInternetOption option) { return Contains(Settings().internetOptions, option); }
bool Has(TvlCacheOption option) { return Contains(Settings().cacheOptions, option); }
bool Shows(TvlShowMessage message) { return Contains(Settings().showMessages, message); }
bool NormalRun() { return Settings().runMode == TvlRunMode::rmNormal; }

void Tell(const std::string& text)
{
    CurrentPrompter().Message(MsgKind::Plain, Settings().caption, text, MsgButtons::Ok);
}

void LogFailure(const char* text)
{
    WriteLogLine(text);
    LogInetError(InetLastError());
}

// The proxy bypass list in libcurl's form: entries separated by commas, a "*.example.com"
// wildcard written ".example.com".
std::string BypassList(std::string_view bypass)
{
    std::string out;
    while (!bypass.empty()) {
        size_t end = bypass.find_first_of(",; \t");
        std::string_view entry = bypass.substr(0, end);
        bypass.remove_prefix(end == std::string_view::npos ? bypass.size() : end + 1);
        if (entry.starts_with("*."))
            entry.remove_prefix(1);
        if (!entry.empty())
            out.append(out.empty() ? "" : ",").append(entry);
    }
    return out;
}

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

// The target file, closed however the transfer ends.
class TargetFile {
public:
    explicit TargetFile(const std::string& path) : path_(path)
    {
        auto folder = std::filesystem::path(path).parent_path();
        if (!folder.empty())
            CreateDirectoryPath(folder.string());
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0)
            Fail("Cannot create");
    }
    ~TargetFile() { ::close(fd_); }
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    void Write(std::span<const char> bytes)
    {
        while (!bytes.empty()) {
            ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                Fail("Cannot write");
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        }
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
    if (!t.request->Valid()) {
        LogFailure("Failed to open http session.");
        return false;
    }
    const auto& s = Settings();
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
        curl_easy_setopt(h, CURLOPT_PROXY, (s.proxyServer + ":" + s.proxyPort).c_str());
        curl_easy_setopt(h, CURLOPT_NOPROXY, BypassList(s.proxyBypass).c_str());
        break;
    }
    return true;
}

void ReportConnectFailure(const Transfer& t)
{
    LogFailure("Failed to connect to resource.");
    if (Shows(TvlShowMessage::mHostUnreachable) && NormalRun())
        Tell(Settings().hostUnreachableText + "\r" + t.url.host);
}

// Points the request at the host and the configured port. libcurl connects with the first
// request, so a refused connection is reported by the step that sends it.
bool InetConnect(Transfer& t)
{
    const auto& s = Settings();
    CURL* h = t.Handle();
    std::string url = (t.http ? t.url.scheme : std::string("ftp")) + "://" + t.url.host;
    if (s.port > 0)
        url += ":" + std::to_string(s.port);
    url += t.url.path;
    CURLcode rc = curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    if (!t.http && rc == CURLE_OK) {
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
        InetLastResponse().error = rc;
        ReportConnectFailure(t);
        return false;
    }
    return true;
}

std::string RedirectProtocols(const std::string& scheme)
{
    if (scheme == "https")
        return Has(TvlInternetOption::ioIgnoreRedirectToHTTP) ? "https,http" : "https";
    return Has(TvlInternetOption::ioIgnoreRedirectToHTTPS) ? "http,https" : "http";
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
    if (Has(TvlCacheOption::coAlwaysReload) || Has(TvlCacheOption::coPragmaNoCache)) {
        t.headers = curl_slist_append(t.headers, "Pragma: no-cache");
        t.headers = curl_slist_append(t.headers, "Cache-Control: no-cache");
    }
    set(CURLOPT_HTTPHEADER, t.headers);

    set(CURLOPT_FOLLOWLOCATION, Has(ioNoAutoRedirect) ? 0L : 1L);
    set(CURLOPT_MAXREDIRS, 20L);
    set(CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocols(t.url.scheme).c_str());
    if (!Has(ioNoCookies))
        set(CURLOPT_COOKIEFILE, "");  // the cookie engine, for this transfer only
    set(CURLOPT_FORBID_REUSE, Has(ioKeepConnection) ? 0L : 1L);
    // ioNoCookieDialog: the layer has no dialogs of its own to suppress. ioSecure: no effect.

    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, Has(ioIgnoreCertificateInvalid) ? 0L : 2L);
    if (!Settings().caFile.empty())
        set(CURLOPT_CAINFO, Settings().caFile.c_str());
    if (Has(ioIgnoreCertificateDateInvalid))
        set(CURLOPT_SSL_CTX_FUNCTION, &UseDateTolerantCheck);

    if (rc != CURLE_OK) {
        InetLastResponse().error = rc;
        LogFailure("Failed to open http request.");
        return false;
    }
    return true;
}

// Answers a login request of the server (401) or the proxy (407): with the configured login,
// else, when allowed, with what the user types into the login dialog.
void AnswerLogin(Transfer& t, bool proxy)
{
    if (Has(TvlInternetOption::ioNoAuthentication))
        return;
    const auto& s = Settings();
    std::optional<Login> login;
    if (const std::string& user = proxy ? s.proxyUserName : s.userName; !user.empty()) {
        login = Login{user, proxy ? s.proxyPassword : s.password};
    } else if (Shows(TvlShowMessage::mPasswordRequest)) {
        login = CurrentPrompter().AskLogin(s.caption, proxy ? s.proxyServer : t.url.host);
        if (login)
            InetLastResponse().typedPassword = login->password;
    }
    if (!login)
        return;
    // Basic goes with the request at once; for anything else libcurl finds the method itself.
    long method = t.request->OnlyBasicOffered(proxy) ? CURLAUTH_BASIC : CURLAUTH_ANY;
    CURL* h = t.Handle();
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
        if (t.request->ConnectFailed()) {
            ReportConnectFailure(t);
            return false;
        }
        long status = t.request->Status();
        if (status == 0 || status == previous)
            return false;
        switch (status) {
        case 200:
            return true;
        case 400:
            WriteLogLine("Error: HTTP_STATUS_BAD_REQUEST, Error code: 400.");
            WriteLogLine("The request could not be processed by the server due to invalid syntax.");
            return false;
        case 401:
            AnswerLogin(t, false);
            break;
        case 404:
            if (Shows(TvlShowMessage::mNoFile) && NormalRun()) {
                Tell(Settings().fileNotFoundText + t.url.fileName);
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
    if (t.request->ConnectFailed()) {
        ReportConnectFailure(t);
        return false;
    }
    if (t.request->Failed()) {
        LogFailure("Failed to open ftp file.");
        if (Shows(TvlShowMessage::mNoFile) && NormalRun())
            Tell(Settings().fileNotFoundText + t.url.fileName);
        return false;
    }
    return true;
}

// The Content-Length of the response, or the size of the FTP file. The response in hand
// already carries it: nothing is sent again.
std::uint64_t InetGetFileSize(Transfer& t)
{
    auto size = t.request->ContentLength();
    if (!size && t.http) {
        WriteLogLine("Cannot retrieve file size information for " + UrlWithoutLogin(t.url.fullUrl));
        LogInetError(InetLastError());
    }
    return size.value_or(0);
}

bool OpenFile(Transfer& t, const std::string& url)
{
    if (!InetOpenSession(t))
        return false;
    auto parts = InetCrackUrl(url);
    if (!parts)
        return false;
    t.url = std::move(*parts);
    t.http = t.url.scheme == "http" || t.url.scheme == "https";
    t.request->SetHttp(t.http);
    if (!InetConnect(t))
        return false;
    if (t.http)
        return InetOpenRequest(t) && InetSendRequest(t);
    return InetOpenFtpFile(t);
}

// The read passes; true when the body came whole.
bool Receive(Transfer& t, const std::string& target, const TransferProgress& progress)
{
    auto& s = Settings();
    const std::uint64_t total =
        s.expectedSize != 0 ? static_cast<std::uint32_t>(s.expectedSize) : InetGetFileSize(t);
    TargetFile file(target);
    const std::uint64_t start = platform::TickCount();
    std::uint64_t done = 0;
    for (;;) {
        auto block = t.request->Read(kInetBlockSize);
        if (block) {
            file.Write(*block);
            done += block->size();
        } else if (Shows(TvlShowMessage::mConnLost)) {
            WriteLogLine("Connection lost downloading file: " + t.url.fileName);
            LogInetError(InetLastError());
            if (NormalRun())
                Tell(s.connectionLostText + t.url.fileName);
        }
        bool cancelled = false;
        if (s.cancel) {
            cancelled = !s.warnOnCancel || CurrentPrompter().Message(MsgKind::Confirmation, s.caption,
                                                                     s.cancelQuestionText,
                                                                     MsgButtons::YesNo) == MsgResult::Yes;
            if (!cancelled)
                s.cancel = false;
        }
        if (progress)
            progress(done, total, start);
        if (cancelled || !block)
            return false;
        if (block->empty())
            return true;
    }
}

}  // namespace

bool InetIsConnected() { return true; }

bool InetDownloadFile(const std::string& url, const std::string& target, const TransferProgress& progress)
{
    if (!InetIsConnected())
        return false;
    auto& s = Settings();
    s.running = true;
    InetLastResponse() = {};
    struct Finish {
        ~Finish()
        {
            InetSettings().running = false;
            InetLastResponse().typedPassword.clear();
        }
    } finish;

    Transfer t;  // declared after `finish`: the handles are released before the flag clears
    bool ok = OpenFile(t, url) && Receive(t, target, progress);
    if (!ok && !s.cancel)
        LogFailure("INet download terminated due to error.");
    return ok;
}

}  // namespace vellum
