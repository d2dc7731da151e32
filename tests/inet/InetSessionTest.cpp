// Transfers that share a TransferSession: one connection per server for all their files, and
// nothing of one transfer (a certificate exception, a cookie, an unread body) carried into the next.
#include <set>

#include "InetFixture.h"

namespace vellum::test {
namespace {

const auto kKeep = static_cast<TvlInternetOptions>(Bit(TvlInternetOption::ioKeepConnection));

// nginx's connection number of a line of its log.
std::string ConnectionOf(const std::string& line) { return line.substr(line.rfind(" conn=")); }

class InetSessionTest : public InetTest {
protected:
    TransferResult Fetch(TransferSession& session, const std::string& url, int port)
    {
        Settings().url = url;
        Settings().port = port;
        return InetDownloadFile(Settings(), Target(), observer, session);
    }
};

TEST_F(InetSessionTest, EveryFileOfASessionGoesOverOneConnectionWhenKept)
{
    struct Case {
        const char* what;
        bool https;
        TvlInternetOptions options;
        std::size_t connections;
    } cases[] = {
        {"http, kept", false, kKeep, 1},
        {"https, kept", true, kKeep, 1},
        {"http, not kept", false, 0, 5},
    };
    int round = 0;
    for (const auto& c : cases) {
        const std::string folder = "/session/" + std::to_string(++round) + "/";
        for (const char* name : {"a.bin", "b.bin", "c.bin"})
            Servers().PutFile(folder.substr(1) + name, PatternBytes(20000));
        Settings().internetOptions = c.options;
        Settings().caFile = Servers().CaFile().string();
        const std::string base = c.https ? Servers().HttpsUrl() : Servers().HttpUrl();
        const int port = c.https ? Servers().HttpsPort() : Servers().HttpPort();
        {
            TransferSession session;
            EXPECT_TRUE(Fetch(session, base + folder + "a.bin", port).ok) << c.what;
            // A missing file is asked for twice: its short answer is read to its end, so the
            // connection carries the next request.
            EXPECT_FALSE(Fetch(session, base + folder + "missing.bin", port).ok) << c.what;
            EXPECT_TRUE(Fetch(session, base + folder + "b.bin", port).ok) << c.what;
            EXPECT_TRUE(Fetch(session, base + folder + "c.bin", port).ok) << c.what;
            EXPECT_EQ(TargetBytes(), PatternBytes(20000)) << c.what;
        }
        const auto requests = Servers().HttpLog(folder, 5);
        ASSERT_EQ(requests.size(), 5u) << c.what;
        std::set<std::string> connections;
        for (const std::string& line : requests)
            connections.insert(ConnectionOf(line));
        EXPECT_EQ(connections.size(), c.connections) << c.what;
    }
}

TEST_F(InetSessionTest, EveryFileOfASessionGoesOverOneFtpControlConnection)
{
    Settings().userName = TestServers::kFtpUser;
    Settings().password = TestServers::kFtpPassword;
    Settings().internetOptions = kKeep;
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        Servers().PutFtpFile(std::string("session/") + name, PatternBytes(5000));
    const std::size_t connections = Servers().FtpLog("FTP session opened").size();
    const std::size_t logins = Servers().FtpLog("<- PASS").size();
    const std::size_t files = Servers().FtpLog("<- RETR").size();
    {
        TransferSession session;
        for (const char* name : {"a.bin", "b.bin", "c.bin"})
            EXPECT_TRUE(Fetch(session, Servers().FtpUrl() + "/session/" + name, Servers().FtpPort()).ok) << name;
    }
    EXPECT_EQ(Servers().FtpLog("<- RETR", files + 3).size(), files + 3);
    EXPECT_EQ(Servers().FtpLog("FTP session opened").size(), connections + 1);
    EXPECT_EQ(Servers().FtpLog("<- PASS").size(), logins + 1);
}

// A connection (or TLS session) made under a certificate exception never serves a request
// without it: the certificate is checked again.
TEST_F(InetSessionTest, CertificateExceptionOfOneTransferDoesNotCarryOver)
{
    struct Case {
        const char* what;
        std::string url;
        int port;
        TvlInternetOption exception;
    } cases[] = {
        {"wrong name", Servers().HttpsWrongNameUrl(), Servers().HttpsWrongNamePort(),
         TvlInternetOption::ioIgnoreCertificateInvalid},
        {"expired", Servers().HttpsExpiredUrl(), Servers().HttpsExpiredPort(),
         TvlInternetOption::ioIgnoreCertificateDateInvalid},
    };
    Servers().PutFile("session/cert.inf", "certified");
    Settings().caFile = Servers().CaFile().string();
    for (const auto& c : cases) {
        TransferSession session;
        Settings().internetOptions = static_cast<TvlInternetOptions>(kKeep | Bit(c.exception));
        EXPECT_TRUE(Fetch(session, c.url + "/session/cert.inf", c.port).ok) << c.what;
        Settings().internetOptions = kKeep;
        const TransferResult strict = Fetch(session, c.url + "/session/cert.inf", c.port);
        EXPECT_FALSE(strict.ok) << c.what;
        EXPECT_EQ(strict.replyCode, 0) << c.what;
    }
}

TEST_F(InetSessionTest, CookiesStayWithTheTransferThatGotThem)
{
    Settings().internetOptions = kKeep;
    TransferSession session;
    // The cookie set by /cookie/start comes back on its redirect to /cookie/check...
    EXPECT_TRUE(Fetch(session, Servers().HttpUrl() + "/cookie/start", Servers().HttpPort()).ok);
    // ...but not with the session's next transfer.
    const TransferResult next = Fetch(session, Servers().HttpUrl() + "/cookie/check", Servers().HttpPort());
    EXPECT_FALSE(next.ok);
    EXPECT_EQ(next.replyCode, 403);
}

// A transfer that ends in the middle of a body leaves nothing of it for the next one.
TEST_F(InetSessionTest, BodyLeftMidwayDoesNotReachTheNextFile)
{
    struct Case {
        const char* what;
        std::function<void()> stop;
    } cases[] = {
        {"size limit", [this] { Settings().sizeLimit = 1000; }},
        {"cancel",
         [this] {
             Settings().warnOnCancel = false;
             observer.onProgress = [this](std::uint64_t done, std::uint64_t) { observer.cancel = done > 0; };
         }},
    };
    Servers().PutFile("session/large.bin", PatternBytes(3 * 1024 * 1024));
    Servers().PutFile("session/next.bin", "the next file");
    Settings().internetOptions = kKeep;
    for (const auto& c : cases) {
        TransferSession session;
        c.stop();
        EXPECT_FALSE(Fetch(session, Servers().HttpUrl() + "/session/large.bin", Servers().HttpPort()).ok) << c.what;
        Settings().sizeLimit = 0;
        observer.onProgress = nullptr;
        observer.cancel = false;
        EXPECT_TRUE(Fetch(session, Servers().HttpUrl() + "/session/next.bin", Servers().HttpPort()).ok) << c.what;
        EXPECT_EQ(TargetBytes(), "the next file") << c.what;
    }
}

}  // namespace
}  // namespace vellum::test
