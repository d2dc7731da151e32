// Requests sent before their turn (TransferSession::SendAhead): the files arrive whole and
// checked at their turn over a few connections, an answer that asks for something is handled at
// its turn exactly as if the request had been sent then, and only small HTTP files go ahead.
#include <set>

#include "InetFixture.h"
#include "sign/Sha256.h"

namespace vellum::test {
namespace {

const auto kKeptAhead = static_cast<TvlInternetOptions>(Bit(TvlInternetOption::ioKeepConnection));

std::string Sha256Hex(const std::string& bytes) { return sign::DigestOf(bytes).sha256; }

class InetAheadTest : public InetTest {
protected:
    // The request of a file of `size` bytes on nginx's HTTP port.
    TransferRequest Request(const std::string& path, std::int32_t size)
    {
        TransferRequest request = Settings();
        request.url = Servers().HttpUrl() + path;
        request.port = Servers().HttpPort();
        request.expectedSize = size;
        return request;
    }
};

TEST_F(InetAheadTest, FilesSentAheadArriveWholeAndHashedAtTheirTurnOverAFewConnections)
{
    Settings().internetOptions = kKeptAhead;
    Settings().sha256 = true;
    std::vector<TransferRequest> requests;
    std::vector<std::string> bytes;
    for (int i = 0; i < 9; ++i) {
        bytes.push_back(PatternBytes(static_cast<std::size_t>(1 + i * 29000)).substr(i % 2));
        const std::string path = "/ahead/whole/f" + std::to_string(i) + ".bin";
        Servers().PutFile(path.substr(1), bytes.back());
        requests.push_back(Request(path, static_cast<std::int32_t>(bytes.back().size())));
    }
    {
        TransferSession session;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            for (std::size_t next = i; next < requests.size() && next <= i + 3; ++next)
                EXPECT_TRUE(session.SendAhead(requests[next])) << next;
            passes.clear();
            observer.onProgress = [this](std::uint64_t done, std::uint64_t total) { passes.push_back({done, total}); };
            const TransferResult result = InetDownloadFile(requests[i], Target(), observer, session);
            ASSERT_TRUE(result.ok) << i;
            EXPECT_EQ(TargetBytes(), bytes[i]) << i;
            EXPECT_EQ(result.bytes, bytes[i].size()) << i;
            EXPECT_EQ(result.sha256, Sha256Hex(bytes[i])) << i;
            // Progress is told at the file's turn, ending with the whole size.
            ASSERT_FALSE(passes.empty()) << i;
            EXPECT_EQ(passes.back(), (Pass{bytes[i].size(), bytes[i].size()})) << i;
        }
    }
    const auto log = Servers().HttpLog("/ahead/whole/", requests.size());
    ASSERT_EQ(log.size(), requests.size());  // no file asked for twice
    std::set<std::string> connections;
    for (const std::string& line : log)
        connections.insert(line.substr(line.rfind(" conn=")));
    EXPECT_LE(connections.size(), 4u);  // a few at most: the four sent ahead
}

// What a request sent ahead got (a missing file, a login asked for, a size other than expected,
// a cancel) is handled at its turn: messages and questions come then, as they would for a
// request sent at that moment, and a failed file leaves no target.
TEST_F(InetAheadTest, AnAnswerSentAheadIsHandledAtItsTurn)
{
    Servers().PutFile("ahead/turn/short.bin", "12345");
    Servers().PutFile("ahead/turn/other.bin", "other");
    Servers().PutFile("auth/ahead/short.bin", "12345");
    struct Case {
        const char* what;
        std::string path;
        std::int32_t size;
        std::function<void()> before;  // at the turn, before the call
        bool ok;
        std::size_t messages;          // told to the user at the turn
        std::size_t logins;            // login dialogs at the turn
        std::size_t requests;          // nginx's answers for the path, in all
    } cases[] = {
        {"missing, told", "/ahead/turn/missing.bin", 10,
         [this] { Settings().showMessages = static_cast<TvlShowMessages>(Bit(TvlShowMessage::mNoFile)); }, false, 1,
         0, 1},
        {"missing, asked again", "/ahead/turn/gone.bin", 10, [] {}, false, 0, 0, 2},
        {"login", "/auth/ahead/short.bin", 5,
         [this] {
             Settings().showMessages = static_cast<TvlShowMessages>(Bit(TvlShowMessage::mPasswordRequest));
             user.loginAnswers.push_back(platform::Login{TestServers::kHttpUser, TestServers::kHttpPassword});
         },
         true, 0, 1, 2},
        {"shorter than expected", "/ahead/turn/short.bin", 6, [] {}, false, 0, 0, 1},
        {"cancelled", "/ahead/turn/short.bin", 5,
         [this] {
             Settings().warnOnCancel = false;
             observer.cancel = true;
         },
         false, 0, 0, 1},
    };
    for (const auto& c : cases) {
        Settings() = TransferRequest{};
        observer.cancel = false;
        user.asked.clear();
        const std::size_t before = Servers().HttpLog(c.path).size();
        TransferSession session;
        c.before();
        const TransferRequest request = Request(c.path, c.size);
        ASSERT_TRUE(session.SendAhead(request)) << c.what;
        // Nothing is told or asked before the turn, though the answer came in while another
        // file was fetched.
        TransferRequest other = Request("/ahead/turn/other.bin", 5);
        other.showMessages = 0;
        other.warnOnCancel = true;
        const bool cancel = observer.cancel;
        observer.cancel = false;
        EXPECT_TRUE(InetDownloadFile(other, Target(), observer, session).ok) << c.what;
        observer.cancel = cancel;
        EXPECT_EQ(Servers().HttpLog(c.path).size(), before + 1) << c.what;
        EXPECT_TRUE(user.asked.empty()) << c.what;
        const TransferResult result = InetDownloadFile(request, Target(), observer, session);
        EXPECT_EQ(result.ok, c.ok) << c.what;
        EXPECT_EQ(TargetExists(), c.ok) << c.what;
        std::size_t messages = 0, logins = 0;
        for (const auto& asked : user.asked)
            (asked.what == "login" ? logins : messages) += 1;
        EXPECT_EQ(messages, c.messages) << c.what;
        EXPECT_EQ(logins, c.logins) << c.what;
        EXPECT_EQ(Servers().HttpLog(c.path).size(), before + c.requests) << c.what;
    }
}

TEST_F(InetAheadTest, OnlySmallHttpFilesOfAKnownSizeGoAhead)
{
    struct Case {
        const char* what;
        std::function<void(TransferRequest&)> change;
        bool ahead;
    } cases[] = {
        {"small, size given", [](TransferRequest&) {}, true},
        {"small, signed size only", [](TransferRequest& r) { r.expectedSize = 0, r.sizeLimit = 100; }, true},
        {"size unknown", [](TransferRequest& r) { r.expectedSize = 0; }, false},
        {"large", [](TransferRequest& r) { r.expectedSize = 300 * 1024; }, false},
        {"ftp", [this](TransferRequest& r) { r.url = Servers().FtpUrl() + "/a.bin", r.port = Servers().FtpPort(); },
         false},
        {"through a proxy", [this](TransferRequest& r) {
             r.accessType = TvlAccessType::atUseProxy, r.proxyServer = "127.0.0.1";
             r.proxyPort = std::to_string(Servers().ProxyPort()), r.proxyBypass = "";
         }, false},
        {"control character", [](TransferRequest& r) { r.url += "\r\n"; }, false},
    };
    for (const auto& c : cases) {
        TransferRequest request = Request("/ahead/small.bin", 100);
        c.change(request);
        TransferSession session;
        EXPECT_EQ(session.SendAhead(request), c.ahead) << c.what;
    }
    // A few at a time.
    TransferSession session;
    int sent = 0;
    for (int i = 0; i < 6; ++i)
        sent += session.SendAhead(Request("/ahead/many" + std::to_string(i) + ".bin", 10)) ? 1 : 0;
    EXPECT_EQ(sent, 4);
}

// A request sent ahead is taken up only by the same request: one changed since is sent afresh.
TEST_F(InetAheadTest, AChangedRequestIsSentAfresh)
{
    Servers().PutFile("ahead/changed.bin", "changed");
    TransferSession session;
    TransferRequest request = Request("/ahead/changed.bin", 7);
    ASSERT_TRUE(session.SendAhead(request));
    request.userName = "someone";
    EXPECT_TRUE(InetDownloadFile(request, Target(), observer, session).ok);
    EXPECT_EQ(TargetBytes(), "changed");
    EXPECT_EQ(Servers().HttpLog("/ahead/changed.bin", 2).size(), 2u);
}

}  // namespace
}  // namespace vellum::test
