// The proxy: which hosts bypass it, FTP files fetched through it, and logins typed for it.
#include "InetFixture.h"
#include "engine/InetProxy.h"

namespace vellum::test {
namespace {

using platform::Login;

TEST(ProxyBypassed, ListsAsUsersWriteThem)
{
    // Patterns use * and ? wildcards and ignore case. They must match the whole host, so
    // "*.example.org" needs a label in front and does not match a longer host. A leading dot
    // matches subdomains, and "<local>" matches hosts without a dot. Separators are ";", ",",
    // blanks and tabs. A list that is empty or holds only separators bypasses nothing.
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

// Adds the FTP login, URLs on the FTP server, and a check that no test password appears in the
// given lines.
class ProxyRouteTest : public InetTest {
protected:
    void UseFtpLogin()
    {
        Settings().userName = TestServers::kFtpUser;
        Settings().password = TestServers::kFtpPassword;
    }
    std::string FtpUrl(const std::string& path) { return Servers().FtpUrl() + path; }
    void NoLeakedPasswords(const std::vector<std::string>& lines)
    {
        // Each line is checked against all three test passwords.
        for (const auto& line : lines)
            for (const char* secret :
                 {TestServers::kFtpPassword, TestServers::kProxyPassword, TestServers::kHttpPassword})
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
};

// tinyproxy cannot fetch FTP files: whatever it answers instead of the file is not installed.
TEST_F(ProxyRouteTest, FtpThroughTheProxyChecksItsStatus)
{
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
        // The log is removed for each case, so the last-code check reads only this fetch.
        std::filesystem::remove(LogPath());
        UseProxy(Servers().ProxyPort());
        UseFtpLogin();
        Settings().proxyUserName = c.proxyUser;
        Settings().proxyPassword = c.proxyPassword;
        // Counting the matching proxy entries first means the entries of earlier cases are left
        // out of the expectation.
        const std::string request = "): GET ftp://127.0.0.1:" + std::to_string(Servers().FtpPort()) + "/proxied.inf ";
        const std::size_t before = Servers().ProxyLog(request).size();
        EXPECT_FALSE(Fetch(FtpUrl("/proxied.inf"), Servers().FtpPort())) << c.what;
        EXPECT_FALSE(TargetExists()) << c.what;
        auto requests = Servers().ProxyLog(request, before + 2);
        // Exactly two new requests are expected: the first one and a single retry after the 407.
        EXPECT_EQ(requests.size(), before + 2) << c.what << ": the 407 is answered once";
        NoLeakedPasswords(requests);
        NoLeakedPasswords(Servers().ProxyLog(""));
        NoLeakedPasswords(LogLines());
        auto log = LogLines();
        ASSERT_GE(log.size(), 2u) << c.what;
        // LogInetError writes the code line followed by the reply line, so the code is the
        // second-to-last line.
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
        // The first request carries no Authorization. The retry carries one only when a login is
        // set, so with no login both requests show auth=no.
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
        // Entries from earlier cases are counted here and erased below, so only this case's
        // requests are compared.
        const std::size_t before = Servers().OddLog("/gateway/file.inf").size();
        EXPECT_EQ(Fetch(FtpUrl("/gateway/file.inf"), Servers().FtpPort()), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(TargetBytes(), PatternBytes(20000));
        } else {
            EXPECT_FALSE(TargetExists()) << c.what;
        }
        auto requests = Servers().OddLog("/gateway/file.inf", before + c.requests.size());
        requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(requests, c.requests) << c.what;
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
        // Each case gets its own file name, so its proxy log count does not include the other
        // case's fetch.
        const std::string name = "/bypass-" + std::to_string(n++) + ".inf";
        Servers().PutFile(name.substr(1), "direct");
        UseProxy(Servers().ProxyPort());
        Settings().proxyBypass = c.bypass;
        EXPECT_EQ(Fetch(Servers().HttpUrl() + name, Servers().HttpPort()), c.direct) << c.bypass;
        // A direct fetch leaves no proxy entry, while a proxied one leaves two: the request and
        // its retry after the login challenge.
        EXPECT_EQ(Servers().ProxyLog(name, c.direct ? 0 : 2).size(), c.direct ? 0u : 2u) << c.bypass;
    }
}

TEST_F(ProxyRouteTest, TypedLoginsServeTheRestOfTheUpdate)
{
    // Only password requests are shown, so the scripted user is asked for each login.
    Settings().showMessages = static_cast<TvlShowMessages>(Bit(TvlShowMessage::mPasswordRequest));
    UseProxy(Servers().ProxyPort());
    // The answers are used in order: the first for the proxy's challenge and the second for the
    // HTTP server's.
    user.loginAnswers = {Login{TestServers::kProxyUser, TestServers::kProxyPassword},
                         Login{TestServers::kHttpUser, TestServers::kHttpPassword}};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "/auth/typed-" + std::to_string(i) + ".inf";
        Servers().PutFile(name.substr(1), "file " + std::to_string(i));
        EXPECT_TRUE(Fetch(Servers().HttpUrl() + name, Servers().HttpPort())) << name;
        EXPECT_EQ(TargetBytes(), "file " + std::to_string(i));
    }
    // Three fetches raise only two dialogs, so each typed login is reused for the fetches that
    // follow.
    ASSERT_EQ(user.asked.size(), 2u) << "one dialog for the proxy, one for the server";
    EXPECT_EQ(user.asked[0].text, "127.0.0.1");

    // Another server (here: another port) is not given the login typed for the first one.
    user.loginAnswers = {std::nullopt};
    Servers().PutFile("auth/elsewhere.inf", "x");
    // The HTTPS server on another port does not get the earlier login. A third dialog is raised,
    // its empty answer is used, and the fetch fails.
    EXPECT_FALSE(Fetch(Servers().HttpsUrl() + "/auth/elsewhere.inf", Servers().HttpsPort()));
    EXPECT_EQ(user.asked.size(), 3u);
    // The server's last logged request for the file was answered 401 with no user.
    EXPECT_NE(Servers().HttpLog("/auth/elsewhere.inf", 2).back().find(" 401 user=- "), std::string::npos);
    NoLeakedPasswords(LogLines());
}

}  // namespace
}  // namespace vellum::test
