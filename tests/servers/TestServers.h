#pragma once
// Real servers for transfer tests. All listen on 127.0.0.1 on free ports, run as the current
// user and keep every file (configuration, logs, pid, temporary paths) below one folder:
//
//   nginx      HTTP and HTTPS; the HTTPS ports use certificates made at start (see CaFile())
//   pyftpdlib  FTP with one read-only login (kFtpUser / kFtpPassword), passive mode
//   tinyproxy  an HTTP proxy that asks for a login (407; kProxyUser / kProxyPassword)
//   odd        a small HTTP server that misbehaves on purpose
//
// Use:
//   auto& servers = vellum::test::SharedServers();     // started once per test program
//   servers.PutFile("pub/update_01.inf", bytes);       // served as HttpUrl() + "/pub/update_01.inf"
//   servers.HttpLog("/pub/update_01.inf", 1);          // the requests nginx answered for it
//
// nginx locations, the same on every HTTP and HTTPS port:
//   /<path>              the file DocumentRoot()/<path>; 404 when it is missing
//   /auth/<path>         the same files behind basic authentication (kHttpUser / kHttpPassword)
//   /bad                 400
//   /moved/<path>        302 to /<path>
//   /cookie/start        sets a cookie and answers 302 to /cookie/check, which answers 200 only
//                        when the cookie comes back, 403 otherwise
//   /to-https/<path>     (HTTP port only) 302 to /<path> on HttpsUrl()
//   /to-http/<path>      (HTTPS ports only) 302 to /<path> on HttpUrl()
// Each line of HttpLog() reads:
//   GET <uri> <status> user=<basic-auth user or -> ua="<User-Agent>" pragma="<Pragma>"
//   cc="<Cache-Control>" cookie="<Cookie>" conn=<nginx's connection number>
//
// The odd server (bodies are PatternBytes of the given size):
//   /drop/<total>/<sent>        announces <total> bytes, sends <sent>, then closes the connection
//   /slow/<total>/<chunk>/<ms>  sends <total> bytes in <chunk>-byte pieces, <ms> milliseconds apart
//   /nolength/<total>           no Content-Length: the body ends with the connection
//   /stall/<sent>               announces more than <sent> bytes, sends <sent>, then nothing more
//   /endless                    no Content-Length and a body that never ends
//   /busy/<code>/<s>            answers <code> (429 or 503) with "Retry-After: <s>"
//   /busydate/<code>/<s>        the same, Retry-After as the HTTP date <s> seconds from now
//   /cycle/<name>/<code>/...    answers the codes (401, 404, 407) in turn, one per request, the
//                               turn kept per <name>; 401 and 407 ask for a basic login; a
//                               file name after the codes is left out
// and, used as an HTTP proxy (OddPort()), fetches an ftp:// URL from the FTP server with the
// login of the request's Authorization header: 401 without one, 502 when the FTP server refuses.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::test {

class ChildProcess;

class TestServers {
public:
    static constexpr const char* kHttpUser = "vellum";
    static constexpr const char* kHttpPassword = "http-Secret-1";
    static constexpr const char* kFtpUser = "vellumftp";
    static constexpr const char* kFtpPassword = "ftp-Secret-2";
    static constexpr const char* kProxyUser = "vellumproxy";
    static constexpr const char* kProxyPassword = "proxy-Secret-3";

    // Starts every server with its files below `folder` (created when missing; removed again
    // when it was created here). Throws std::runtime_error, with the server's log, when one does
    // not come up.
    explicit TestServers(const std::filesystem::path& folder);
    ~TestServers();  // stops the servers
    TestServers(const TestServers&) = delete;
    TestServers& operator=(const TestServers&) = delete;

    // Base URLs, without a trailing slash: "http://127.0.0.1:<port>".
    std::string HttpUrl() const;
    std::string HttpsUrl() const;            // certificate signed by CaFile(), for 127.0.0.1
    std::string HttpsWrongNameUrl() const;   // signed by CaFile(), for another host name
    std::string HttpsExpiredUrl() const;     // signed by CaFile(), expired
    std::string HttpsUntrustedUrl() const;   // self-signed, not in CaFile()
    std::string FtpUrl() const;
    std::string OddUrl() const;
    int HttpPort() const { return httpPort_; }
    int HttpsPort() const { return httpsPort_; }
    int HttpsWrongNamePort() const { return wrongNamePort_; }
    int HttpsExpiredPort() const { return expiredPort_; }
    int HttpsUntrustedPort() const { return untrustedPort_; }
    int FtpPort() const { return ftpPort_; }
    int ProxyPort() const { return proxyPort_; }
    int OddPort() const { return oddPort_; }

    // The folder nginx serves (also below /auth/) and the FTP login's home folder.
    const std::filesystem::path& DocumentRoot() const { return docRoot_; }
    const std::filesystem::path& FtpRoot() const { return ftpRoot_; }
    // The CA certificate (PEM) that signs the certificates of the HTTPS ports except the untrusted one.
    const std::filesystem::path& CaFile() const { return caFile_; }

    // Writes `bytes` to DocumentRoot()/relative (FtpRoot()/relative), creating folders.
    void PutFile(const std::string& relative, std::string_view bytes) const;
    void PutFtpFile(const std::string& relative, std::string_view bytes) const;

    // Log lines, waiting up to two seconds until at least `atLeast` of them are there:
    // nginx's requests whose URI starts with `uriPrefix`; tinyproxy's and the odd server's lines
    // and the FTP server's lines that contain `text`.
    std::vector<std::string> HttpLog(std::string_view uriPrefix, size_t atLeast = 0) const;
    std::vector<std::string> ProxyLog(std::string_view text, size_t atLeast = 0) const;
    std::vector<std::string> OddLog(std::string_view text, size_t atLeast = 0) const;
    std::vector<std::string> FtpLog(std::string_view text, size_t atLeast = 0) const;

private:
    void StartNginx();
    void StartProxy();

    std::filesystem::path folder_, docRoot_, ftpRoot_, caFile_;
    bool ownFolder_ = false;
    int httpPort_ = 0, httpsPort_ = 0, wrongNamePort_ = 0, expiredPort_ = 0, untrustedPort_ = 0;
    int ftpPort_ = 0, proxyPort_ = 0, oddPort_ = 0;
    std::unique_ptr<ChildProcess> nginx_, ftp_, proxy_, odd_;
};

// One instance per test program, started at the first call in a folder below TMPDIR and
// stopped when the tests end.
TestServers& SharedServers();

// The bytes the odd server sends: byte i is i % 251.
std::string PatternBytes(size_t size);

}  // namespace vellum::test
