/*
 * Starts the real servers for transfer tests and answers questions about them: nginx for HTTP and
 * HTTPS, an FTP server and a misbehaving HTTP server written in Python, and tinyproxy. The Python
 * servers choose their own ports and print them as the first line of their stdout. nginx and
 * tinyproxy instead get ports from FreePort written into their configuration, and each is started
 * up to kStartAttempts times because a chosen port can be taken again before the server binds it.
 * All files live below folder_. The log queries re-read a log file until enough matching lines
 * appear or two seconds pass.
 */
#include "servers/TestServers.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "servers/Certificates.h"
#include "servers/ChildProcess.h"

namespace vellum::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Used both for each port wait and for each first line from a Python server.
constexpr auto kStartTimeout = 10s;
// After the third failed attempt, the last error is thrown along with the server's log.
constexpr int kStartAttempts = 3;  // a free port may be taken again before the server binds it

std::string Slurp(const fs::path& path)
{
    // A file that cannot be opened gives an empty string, so a start error still reads even
    // without a log.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void Spit(const fs::path& path, std::string_view text)
{
    // Parent folders are created first, so callers can write paths that are several levels deep.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::runtime_error StartError(const std::string& what, const std::exception& e, const fs::path& log)
{
    // The log text is appended so the exception message shows why the server failed.
    return std::runtime_error(what + " did not start: " + e.what() + "\n" + Slurp(log));
}

// Lines of `path` that `keep` accepts, waiting up to two seconds for `atLeast` of them.
template <class Keep>
std::vector<std::string> LogLines(const fs::path& path, size_t atLeast, Keep keep)
{
    // The whole file is read again each round. After two seconds, whatever lines exist are
    // returned, even if there are fewer than atLeast, and atLeast 0 returns after the first read.
    auto deadline = std::chrono::steady_clock::now() + 2s;
    for (;;) {
        std::vector<std::string> lines;
        std::ifstream in(path);
        // A log that does not exist yet reads as no lines and is tried again.
        for (std::string line; std::getline(in, line);)
            if (keep(line))
                lines.push_back(line);
        if (lines.size() >= atLeast || std::chrono::steady_clock::now() > deadline)
            return lines;
        std::this_thread::sleep_for(10ms);
    }
}

std::vector<std::string> LinesContaining(const fs::path& path, std::string_view text, size_t atLeast)
{
    return LogLines(path, atLeast, [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

std::string Locations(const fs::path& docRoot, const fs::path& htpasswd)
{
    // The same locations are placed in the HTTP server block and in every TLS block, so each port
    // answers these paths in the same way.
    return "    root " + docRoot.string() + ";\n"
           "    location /auth/ { auth_basic \"Vellum test\"; auth_basic_user_file " + htpasswd.string() + "; }\n"
           "    location = /bad { return 400; }\n"
           "    location /moved/ { rewrite ^/moved/(.*)$ /$1 redirect; }\n"
           "    location = /cookie/start { add_header Set-Cookie \"vellum=1; Path=/\"; return 302 /cookie/check; }\n"
           "    location = /cookie/check {\n"
           "      if ($http_cookie !~ \"vellum=1\") { return 403; }\n"
           "      return 200 \"cookie\\n\";\n"
           "    }\n";
}

std::string TlsServer(int port, const CertificateFiles& cert, int httpPort, const std::string& locations)
{
    // Each TLS block also redirects /to-http/ to the plain HTTP port.
    return "  server {\n"
           "    listen 127.0.0.1:" + std::to_string(port) + " ssl;\n"
           "    ssl_certificate " + cert.certificate.string() + ";\n"
           "    ssl_certificate_key " + cert.key.string() + ";\n" + locations +
           "    location /to-http/ { rewrite ^/to-http/(.*)$ http://127.0.0.1:" + std::to_string(httpPort) +
           "/$1 redirect; }\n"
           "  }\n";
}

}  // namespace

std::string PatternBytes(size_t size)
{
    std::string bytes(size, '\0');
    // For example, byte 250 is 250, byte 251 is 0 again and byte 255 is 4.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

TestServers::TestServers(const fs::path& folder) : folder_(folder)
{
    // Recorded before the folder is created, so the destructor removes only a folder it made
    // itself.
    ownFolder_ = !fs::exists(folder_);
    fs::create_directories(folder_);
    docRoot_ = folder_ / "www";
    ftpRoot_ = folder_ / "ftp";
    fs::create_directories(docRoot_);
    fs::create_directories(ftpRoot_);

    // The Python servers take some time to start: they start first and come up while nginx and
    // tinyproxy are being set up.
    const std::string python = "/usr/bin/python3";
    // The scripts folder comes from the build as a macro.
    const std::string scripts = VELLUM_SERVERS_DIR;
    // The FTP server gets its root, login and log path as arguments; its stdout is piped to carry
    // the port line, and ftp.out receives its stderr.
    ftp_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{python, scripts + "/ftp_server.py", ftpRoot_.string(), kFtpUser, kFtpPassword,
                                 (folder_ / "ftp.log").string()},
        folder_ / "ftp.out", true);
    odd_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{python, scripts + "/odd_server.py", (folder_ / "odd.log").string()},
        folder_ / "odd.out", true);

    StartNginx();
    StartProxy();

    try {
        // The first stdout line must be the port number; a missing line or one std::stoi cannot
        // parse is reported with the server's output. When the constructor throws, the children
        // already started are stopped by their unique_ptr members.
        ftpPort_ = std::stoi(ftp_->ReadLine(kStartTimeout));
    } catch (const std::exception& e) {
        throw StartError("the FTP server", e, folder_ / "ftp.out");
    }
    try {
        oddPort_ = std::stoi(odd_->ReadLine(kStartTimeout));
    } catch (const std::exception& e) {
        throw StartError("the odd server", e, folder_ / "odd.out");
    }
}

TestServers::~TestServers()
{
    // Resetting each pointer stops that server, and all of them are stopped before their folder is
    // removed.
    for (auto* child : {&nginx_, &ftp_, &proxy_, &odd_})
        child->reset();
    if (ownFolder_) {
        std::error_code ec;
        // The error_code overload is used so a failed removal cannot throw from the destructor.
        fs::remove_all(folder_, ec);
    }
}

void TestServers::StartNginx()
{
    const fs::path dir = folder_ / "nginx";
    fs::create_directories(dir / "temp");
    // The certificates and htpasswd are made once and reused on every attempt; only the ports
    // change.
    const TestCertificates certs = MakeTestCertificates(dir);
    caFile_ = certs.caFile;
    // The {PLAIN} scheme makes nginx compare the password as plain text.
    Spit(dir / "htpasswd", std::string(kHttpUser) + ":{PLAIN}" + kHttpPassword + "\n");
    const std::string locations = Locations(docRoot_, dir / "htpasswd");
    const std::string temp = (dir / "temp").string();

    // Each attempt picks five new ports and writes a new configuration for them.
    for (int attempt = 1;; ++attempt) {
        httpPort_ = FreePort();
        httpsPort_ = FreePort();
        wrongNamePort_ = FreePort();
        expiredPort_ = FreePort();
        untrustedPort_ = FreePort();
        // daemon off and master_process off keep nginx as one foreground process, so the child
        // that ChildProcess starts is the server itself. HttpLog relies on the log format
        // beginning with the method and then the URI.
        std::string conf =
            "daemon off;\n"
            "master_process off;\n"
            "worker_processes 1;\n"
            "pid " + (dir / "nginx.pid").string() + ";\n"
            "error_log " + (dir / "error.log").string() + " warn;\n"
            "events { worker_connections 256; }\n"
            "http {\n"
            "  log_format vellum '$request_method $request_uri $status user=$remote_user "
            "ua=\"$http_user_agent\" pragma=\"$http_pragma\" cc=\"$http_cache_control\" cookie=\"$http_cookie\" conn=$connection';\n"
            "  access_log " + (dir / "access.log").string() + " vellum;\n"
            "  client_body_temp_path " + temp + "/body;\n"
            "  proxy_temp_path " + temp + "/proxy;\n"
            "  fastcgi_temp_path " + temp + "/fastcgi;\n"
            "  uwsgi_temp_path " + temp + "/uwsgi;\n"
            "  scgi_temp_path " + temp + "/scgi;\n"
            "  types { text/plain txt inf; }\n"
            "  default_type application/octet-stream;\n"
            "  sendfile on;\n"
            "  tcp_nopush on;\n"
            "  keepalive_requests 10000;\n"
            "  server {\n"
            "    listen 127.0.0.1:" + std::to_string(httpPort_) + ";\n" + locations +
            "    location /to-https/ { rewrite ^/to-https/(.*)$ https://127.0.0.1:" + std::to_string(httpsPort_) +
            "/$1 redirect; }\n"
            "  }\n" +
            TlsServer(httpsPort_, certs.valid, httpPort_, locations) +
            TlsServer(wrongNamePort_, certs.wrongName, httpPort_, locations) +
            TlsServer(expiredPort_, certs.expired, httpPort_, locations) +
            TlsServer(untrustedPort_, certs.untrusted, httpPort_, locations) + "}\n";
        Spit(dir / "nginx.conf", conf);
        // -p makes the nginx folder its prefix, and -e sends the early errors to the same error
        // log.
        nginx_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/sbin/nginx", "-p", dir.string() + "/", "-c", (dir / "nginx.conf").string(),
                                     "-e", (dir / "error.log").string()},
            dir / "nginx.out");
        try {
            // All five ports must listen before nginx counts as started.
            for (int port : {httpPort_, httpsPort_, wrongNamePort_, expiredPort_, untrustedPort_})
                WaitForPort(port, *nginx_, kStartTimeout);
            return;
        } catch (const std::exception& e) {
            // The failed nginx is stopped before new ports are tried.
            nginx_.reset();
            if (attempt == kStartAttempts)
                throw StartError("nginx", e, dir / "error.log");
        }
    }
}

void TestServers::StartProxy()
{
    const fs::path conf = folder_ / "tinyproxy.conf";
    for (int attempt = 1;; ++attempt) {
        proxyPort_ = FreePort();
        // tinyproxy asks every client for the basic login given here, and -d below keeps it in the
        // foreground.
        Spit(conf, "Port " + std::to_string(proxyPort_) + "\n"
                   "Listen 127.0.0.1\n"
                   "Timeout 30\n"
                   "LogFile \"" + (folder_ / "tinyproxy.log").string() + "\"\n"
                   "LogLevel Info\n"
                   "PidFile \"" + (folder_ / "tinyproxy.pid").string() + "\"\n"
                   "MaxClients 50\n"
                   "DisableViaHeader Yes\n"
                   "BasicAuth " + kProxyUser + " " + kProxyPassword + "\n");
        proxy_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", conf.string()}, folder_ / "tinyproxy.out");
        try {
            WaitForPort(proxyPort_, *proxy_, kStartTimeout);
            return;
        } catch (const std::exception& e) {
            // The failed proxy is stopped before the next attempt.
            proxy_.reset();
            if (attempt == kStartAttempts)
                throw StartError("tinyproxy", e, folder_ / "tinyproxy.out");
        }
    }
}

std::string TestServers::HttpUrl() const { return "http://127.0.0.1:" + std::to_string(httpPort_); }
std::string TestServers::HttpsUrl() const { return "https://127.0.0.1:" + std::to_string(httpsPort_); }
std::string TestServers::HttpsWrongNameUrl() const { return "https://127.0.0.1:" + std::to_string(wrongNamePort_); }
std::string TestServers::HttpsExpiredUrl() const { return "https://127.0.0.1:" + std::to_string(expiredPort_); }
std::string TestServers::HttpsUntrustedUrl() const { return "https://127.0.0.1:" + std::to_string(untrustedPort_); }
std::string TestServers::FtpUrl() const { return "ftp://127.0.0.1:" + std::to_string(ftpPort_); }
std::string TestServers::OddUrl() const { return "http://127.0.0.1:" + std::to_string(oddPort_); }

void TestServers::PutFile(const std::string& relative, std::string_view bytes) const
{
    Spit(docRoot_ / relative, bytes);
}

void TestServers::PutFtpFile(const std::string& relative, std::string_view bytes) const
{
    Spit(ftpRoot_ / relative, bytes);
}

std::vector<std::string> TestServers::HttpLog(std::string_view uriPrefix, size_t atLeast) const
{
    return LogLines(folder_ / "nginx" / "access.log", atLeast, [&](const std::string& line) {
        // In the access log format, the URI follows the first space after the method, so the
        // prefix is compared from that position.
        auto uri = line.find(' ');
        return uri != std::string::npos && line.compare(uri + 1, uriPrefix.size(), uriPrefix) == 0;
    });
}

std::vector<std::string> TestServers::ProxyLog(std::string_view text, size_t atLeast) const
{
    return LinesContaining(folder_ / "tinyproxy.log", text, atLeast);
}

std::vector<std::string> TestServers::OddLog(std::string_view text, size_t atLeast) const
{
    return LinesContaining(folder_ / "odd.log", text, atLeast);
}

std::vector<std::string> TestServers::FtpLog(std::string_view text, size_t atLeast) const
{
    return LinesContaining(folder_ / "ftp.log", text, atLeast);
}

}  // namespace vellum::test
