// The proxy: which hosts bypass it, FTP files fetched through it, and logins typed for it.
#include <list>

#include "InetFixture.h"
#include "inet/InetProxy.h"
#include "support/ScopedEnv.h"

namespace vellum::test {
namespace {

using platform::Login;

// Entries may be separated by commas, semicolons or whitespace, and matching ignores case.
// "*.example.org" needs a label before the suffix, while ".example.org" covers subdomains too. A
// host that only begins with the pattern does not match. <local> matches names without a dot, and
// "?" stands for one character. An empty or separator-only list bypasses nothing.
TEST(ProxyBypassed, ListsAsUsersWriteThem)
{
    struct Case {
        std::string host, list;
        bool bypassed;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1,", true},
        {"127.0.0.1", "127.0.0.*", true},
        {"127.0.1.1", "127.0.0.*", false},
        {"www.example.org", "*.example.org", true},
        {"WWW.Example.ORG", "*.example.org", true},
        {"example.org", "*.example.org", false},
        {"www.example.org", ".example.org", true},
        {"www.example.org.evil.net", "*.example.org", false},
        {"intranet", "<local>", true},
        {"intra.net", "<local>", false},
        {"b.example.org", "a.example.org; b.example.org", true},
        {"b.example.org", "a.example.org,b.example.org", true},
        {"b.example.org", "a.example.org \t b.example.org", true},
        {"c.example.org", "a.example.org; b.example.org", false},
        {"host", "", false},
        {"host", " ;, ", false},
        {"anything.at.all", "*", true},
        {"server1", "server?", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProxyBypassed(c.host, c.list), c.bypassed) << c.host << " in \"" << c.list << "\"";
}

using Env = std::vector<std::pair<const char*, std::string>>;

// The proxy variables of the environment: each test sets only those it names.
class ProxyEnvironment {
public:
    // First an entry with a null value is made for each of the ten variables, then one for each
    // named variable with its value. A named variable therefore has two entries, and the later one
    // sits on top of the cleared state.
    explicit ProxyEnvironment(const Env& set)
    {
        for (const char* name : {"ftp_proxy", "FTP_PROXY", "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                 "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            scoped_.emplace_back(name, nullptr);
        for (const auto& [name, value] : set)
            scoped_.emplace_back(name, value.c_str());
    }

    ~ProxyEnvironment()
    {
        while (!scoped_.empty())
            scoped_.pop_back();  // the last set first, so that each puts back what it found
    }
    // Copying is barred so that only one object ever restores the variables.
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

private:
    // A std::list keeps each ScopedEnv in place as more are appended, so none is moved or copied
    // once made.
    std::list<ScopedEnv> scoped_;
};

// The lowercase scheme variable beats the uppercase one, and a scheme variable beats all_proxy.
// http_proxy does not serve ftp, and uppercase HTTP_PROXY is not read. no_proxy matches a domain
// and its subdomains without regard to case, but not a host that only ends in the same letters.
TEST(EnvironmentProxy, NamesAndNoProxyAsLibcurlReadsThem)
{
    struct Case {
        Env env;
        const char* scheme;
        const char* host;
        const char* proxy;
    } cases[] = {
        {{{"ftp_proxy", "p:1"}}, "ftp", "h", "p:1"},
        {{{"FTP_PROXY", "p:2"}}, "ftp", "h", "p:2"},
        {{{"ftp_proxy", "p:1"}, {"FTP_PROXY", "p:2"}}, "ftp", "h", "p:1"},
        {{{"all_proxy", "p:3"}}, "ftp", "h", "p:3"},
        {{{"ALL_PROXY", "p:4"}}, "ftp", "h", "p:4"},
        {{{"ftp_proxy", "p:1"}, {"all_proxy", "p:3"}}, "ftp", "h", "p:1"},
        {{{"http_proxy", "p:5"}}, "ftp", "h", ""},
        {{{"http_proxy", "p:5"}}, "http", "h", "p:5"},
        {{{"HTTP_PROXY", "p:6"}}, "http", "h", ""},
        {{{"HTTPS_PROXY", "p:7"}}, "https", "h", "p:7"},
        {{{"ftp_proxy", "p:1"}, {"no_proxy", "*"}}, "ftp", "h", ""},
        {{{"ftp_proxy", "p:1"}, {"no_proxy", "example.org"}}, "ftp", "www.Example.org", ""},
        {{{"ftp_proxy", "p:1"}, {"NO_PROXY", ".example.org"}}, "ftp", "example.org", ""},
        {{{"ftp_proxy", "p:1"}, {"no_proxy", "example.org"}}, "ftp", "badexample.org", "p:1"},
        {{{"ftp_proxy", "p:1"}, {"no_proxy", "a.org, 127.0.0.1"}}, "ftp", "127.0.0.1", ""},
        {{}, "ftp", "h", ""},
    };
    for (const auto& c : cases) {
        // The variables are restored when `env` is destroyed at the end of each iteration.
        ProxyEnvironment env(c.env);
        std::string names;
        for (const auto& [name, value] : c.env)
            names += std::string(name) + "=" + value + " ";
        EXPECT_EQ(EnvironmentProxy(c.scheme, c.host), c.proxy) << names << c.scheme << "://" << c.host;
    }
}

class ProxyRouteTest : public InetTest {
protected:
    void UseFtpLogin()
    {
        Settings().userName = TestServers::kFtpUser;
        Settings().password = TestServers::kFtpPassword;
    }
    std::string FtpUrl(const std::string& path) { return Servers().FtpUrl() + path; }
    // Checks that no line contains any of the three passwords configured on the test servers.
    void NoLeakedPasswords(const std::vector<std::string>& lines)
    {
        for (const auto& line : lines)
            for (const char* secret :
                 {TestServers::kFtpPassword, TestServers::kProxyPassword, TestServers::kHttpPassword})
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
};

// tinyproxy cannot fetch FTP files: whatever it answers instead of the file is not installed.
TEST_F(ProxyRouteTest, FtpThroughTheProxyChecksItsStatus)
{
    // Tinyproxy answers with a page of its own instead of the file. The fetch must fail, the proxy
    // must log exactly two requests, and the error code must be the proxy's status.
    Servers().PutFtpFile("proxied.inf", "ftp file");
    struct Case {
        const char* what;
        std::string proxyUser, proxyPassword;
        std::string lastCode;
    } cases[] = {
        {"no proxy login: its 407 page", "", "", "Error code: 407"},
        {"proxy login: its 400 page", TestServers::kProxyUser, TestServers::kProxyPassword, "Error code: 400"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(LogPath());
        UseProxy(Servers().ProxyPort());
        UseFtpLogin();
        Settings().proxyUserName = c.proxyUser;
        Settings().proxyPassword = c.proxyPassword;
        const std::string request = "): GET ftp://127.0.0.1:" + std::to_string(Servers().FtpPort()) + "/proxied.inf ";
        // Counting first makes the check relative to what the proxy logged in earlier tests and
        // cases.
        const std::size_t before = Servers().ProxyLog(request).size();
        EXPECT_FALSE(Fetch(FtpUrl("/proxied.inf"), Servers().FtpPort())) << c.what;
        EXPECT_FALSE(TargetExists()) << c.what;
        auto requests = Servers().ProxyLog(request, before + 2);
        // Two new requests means the first one and a single repeat after the 407, never a loop.
        EXPECT_EQ(requests.size(), before + 2) << c.what << ": the 407 is answered once";
        NoLeakedPasswords(requests);
        // The whole proxy log is checked, not only this URL's lines.
        NoLeakedPasswords(Servers().ProxyLog(""));
        NoLeakedPasswords(LogLines());
        auto log = LogLines();
        ASSERT_GE(log.size(), 2u) << c.what;
        // The code line sits second from the end of the log, just before the reply line.
        EXPECT_EQ(log[log.size() - 2], c.lastCode) << c.what;
    }
}

// The odd server fetches ftp: URLs as an HTTP proxy, logging in with the request's Authorization.
TEST_F(ProxyRouteTest, FtpLoginThroughTheProxyGoesInTheRequestsAuthorization)
{
    Servers().PutFtpFile("gateway/file.inf", PatternBytes(20000));
    const std::string requestLine =
        "GET ftp://127.0.0.1:" + std::to_string(Servers().FtpPort()) + "/gateway/file.inf HTTP/1.1";
    struct Case {
        const char* what;
        std::string user, password;
        bool ok;
        // Without a login the repeat still carries no Authorization, so both entries read
        // "auth=no".
        std::vector<std::string> requests;
    } cases[] = {
        {"right login", TestServers::kFtpUser, TestServers::kFtpPassword, true,
         {requestLine + " auth=no", requestLine + " auth=yes"}},
        {"wrong password", TestServers::kFtpUser, "wrong-ftp-pw", false,
         {requestLine + " auth=no", requestLine + " auth=yes"}},
        {"no login", "", "", false, {requestLine + " auth=no", requestLine + " auth=no"}},
    };
    for (const auto& c : cases) {
        UseProxy(Servers().OddPort());
        Settings().userName = c.user;
        Settings().password = c.password;
        const std::size_t before = Servers().OddLog("/gateway/file.inf").size();
        EXPECT_EQ(Fetch(FtpUrl("/gateway/file.inf"), Servers().FtpPort()), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(TargetBytes(), PatternBytes(20000));
        } else {
            EXPECT_FALSE(TargetExists()) << c.what;
        }
        // Earlier entries are dropped so only this case's requests are compared, in order.
        auto requests = Servers().OddLog("/gateway/file.inf", before + c.requests.size());
        ASSERT_GE(requests.size(), before) << c.what;
        requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(requests, c.requests) << c.what;
        NoLeakedPasswords(LogLines());
    }
}

// With the system's settings, an FTP file goes through the proxy the environment names as it
// goes through a configured one: its status is checked and the login travels in the request's
// Authorization header, never in the URL the proxy logs.
TEST_F(ProxyRouteTest, FtpThroughTheEnvironmentsProxyIsAnsweredInHttp)
{
    Servers().PutFtpFile("envproxy/file.inf", PatternBytes(5000));
    const std::string proxy = "http://127.0.0.1:" + std::to_string(Servers().OddPort());
    const std::string requestLine =
        "GET ftp://127.0.0.1:" + std::to_string(Servers().FtpPort()) + "/envproxy/file.inf HTTP/1.1";
    struct Case {
        const char* what;
        Env env;
        std::string password;
        bool ok;
        std::vector<std::string> requests;
    } cases[] = {
        {"ftp_proxy", {{"ftp_proxy", proxy}}, TestServers::kFtpPassword, true,
         {requestLine + " auth=no", requestLine + " auth=yes"}},
        {"all_proxy", {{"all_proxy", proxy}}, TestServers::kFtpPassword, true,
         {requestLine + " auth=no", requestLine + " auth=yes"}},
        {"the proxy's 502 is not the file", {{"ftp_proxy", proxy}}, "wrong-ftp-pw", false,
         {requestLine + " auth=no", requestLine + " auth=yes"}},
        {"no_proxy names the host", {{"ftp_proxy", proxy}, {"no_proxy", "localhost,127.0.0.1"}},
         TestServers::kFtpPassword, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProxyEnvironment env(c.env);
        // With the system's settings the engine takes its proxy from the environment that `env`
        // sets up.
        Settings().accessType = TvlAccessType::atPreconfig;
        Settings().userName = TestServers::kFtpUser;
        Settings().password = c.password;
        const std::size_t before = Servers().OddLog("/envproxy/").size();
        EXPECT_EQ(Fetch(FtpUrl("/envproxy/file.inf"), Servers().FtpPort()), c.ok);
        if (c.ok) {
            EXPECT_EQ(TargetBytes(), PatternBytes(5000));
        } else {
            EXPECT_FALSE(TargetExists());
        }
        auto requests = Servers().OddLog("/envproxy/");
        ASSERT_GE(requests.size(), before);
        requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(before));
        // In the no_proxy case the file comes straight from the FTP server, so the odd server logs
        // nothing new.
        EXPECT_EQ(requests, c.requests);
        NoLeakedPasswords(requests);
        NoLeakedPasswords(LogLines());
    }
}

TEST_F(ProxyRouteTest, BypassedHostsAreFetchedDirect)
{
    struct Case {
        std::string bypass;
        bool direct;
    } cases[] = {
        {"*.example.org 127.0.0.*", true},
        {"<local>", false},  // 127.0.0.1 has dots: through the proxy, which asks for a login
    };
    int n = 0;
    for (const auto& c : cases) {
        // A distinct file for each case keeps the proxy log counts for one case apart from the
        // others.
        const std::string name = "/bypass-" + std::to_string(n++) + ".inf";
        Servers().PutFile(name.substr(1), "direct");
        UseProxy(Servers().ProxyPort());
        Settings().proxyBypass = c.bypass;
        EXPECT_EQ(Fetch(Servers().HttpUrl() + name, Servers().HttpPort()), c.direct) << c.bypass;
        EXPECT_EQ(Servers().ProxyLog(name, c.direct ? 0 : 2).size(), c.direct ? 0u : 2u) << c.bypass;
    }
}

TEST_F(ProxyRouteTest, TypedLoginsServeTheRestOfTheUpdate)
{
    Settings().showMessages = static_cast<TvlShowMessages>(Bit(TvlShowMessage::mPasswordRequest));
    UseProxy(Servers().ProxyPort());
    // The answers go in the order the dialogs open: proxy first, then server.
    user.loginAnswers = {Login{TestServers::kProxyUser, TestServers::kProxyPassword},
                         Login{TestServers::kHttpUser, TestServers::kHttpPassword}};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "/auth/typed-" + std::to_string(i) + ".inf";
        Servers().PutFile(name.substr(1), "file " + std::to_string(i));
        EXPECT_TRUE(Fetch(Servers().HttpUrl() + name, Servers().HttpPort())) << name;
        EXPECT_EQ(TargetBytes(), "file " + std::to_string(i));
    }
    // Three fetches but only two dialogs, because the logins typed during the first fetch are
    // reused for the later ones.
    ASSERT_EQ(user.asked.size(), 2u) << "one dialog for the proxy, one for the server";
    EXPECT_EQ(user.asked[0].text, "127.0.0.1");

    // Another server (here: another port) is not given the login typed for the first one.
    user.loginAnswers = {std::nullopt};
    Servers().PutFile("auth/elsewhere.inf", "x");
    EXPECT_FALSE(Fetch(Servers().HttpsUrl() + "/auth/elsewhere.inf", Servers().HttpsPort()));
    EXPECT_EQ(user.asked.size(), 3u);
    const auto elsewhere = Servers().HttpLog("/auth/elsewhere.inf", 2);
    ASSERT_EQ(elsewhere.size(), 2u);
    // The repeat after 401 reaches the server with no user, so the login typed for the first
    // server was not sent.
    EXPECT_NE(elsewhere.back().find(" 401 user=- "), std::string::npos);
    NoLeakedPasswords(LogLines());
}

}  // namespace
}  // namespace vellum::test
