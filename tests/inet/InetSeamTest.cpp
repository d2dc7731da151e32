// A transfer as a value: what a request and an observer give, transfers that run inside one
// another with different settings, typed logins kept by their owner, and the connection check.
#include "InetFixture.h"
#include "inet/InetConnected.h"
#include "servers/ChildProcess.h"

namespace vellum::test {
namespace {

using platform::Login;

// Fixture that adds only a URL helper for the plain HTTP test server; the servers, Settings(),
// observer, user and log come from InetTest.
class InetSeamTest : public InetTest {
protected:
    // Joins the HTTP server's base URL with a path that must start with a slash, e.g.
    // "/seam/ok.inf" gives that base followed by "/seam/ok.inf".
    std::string Url(const std::string& path) { return Servers().HttpUrl() + path; }
};

// Each case runs one Download and compares every field of the TransferResult, so a field that goes
// unset on one kind of outcome shows up here.
TEST_F(InetSeamTest, TheResultTellsWhatCameOfTheTransfer)
{
    Servers().PutFile("seam/ok.inf", "fine");
    // libraryCode is compared as a number, 0 where the transfer got a reply or was cancelled;
    // reason says only whether some errorText is expected, not its wording.
    struct Case {
        const char* what;
        std::string url;
        int port;
        bool ok, cancelled;
        long libraryCode, replyCode;
        std::string replyLine;
        bool reason;
    } cases[] = {
        {"whole", Url("/seam/ok.inf"), Servers().HttpPort(), true, false, 0, 200, "HTTP/1.1 200 OK", false},
        {"not found", Url("/seam/none.inf"), Servers().HttpPort(), false, false, 0, 404, "HTTP/1.1 404 Not Found",
         false},
        {"refused", Url("/seam/ok.inf"), FreePort(), false, false, 7, 0, "", true},
        {"broken off", Servers().OddUrl() + "/drop/30000/20000", Servers().OddPort(), false, false, 18, 200,
         "HTTP/1.1 200 OK", true},
        // Cancel is looked at while the request waits for its answer: it ends before one comes.
        {"cancelled", Url("/seam/ok.inf"), Servers().HttpPort(), false, true, 0, 0, "", false},
    };
    // Settings() and observer are shared by all cases, so port and cancel are set on every pass;
    // otherwise the cancelled flag of one case would carry into the next.
    for (const auto& c : cases) {
        Settings().port = c.port;
        Settings().warnOnCancel = false;
        observer.cancel = c.cancelled;
        TransferResult result = Download(c.url, Target());
        EXPECT_EQ(result.ok, c.ok) << c.what;
        EXPECT_EQ(result.cancelled, c.cancelled) << c.what;
        EXPECT_EQ(result.libraryCode, c.libraryCode) << c.what;
        EXPECT_EQ(result.replyCode, c.replyCode) << c.what;
        EXPECT_EQ(result.replyLine, c.replyLine) << c.what;
        // The actual errorText is printed on mismatch, to show what was or was not reported.
        EXPECT_EQ(!result.errorText.empty(), c.reason) << c.what << ": " << result.errorText;
    }
}

// A second transfer started from inside the first (as a progress display that lets the user
// interface run could) uses its own proxy, login, size limit and log, and the first goes on
// with its own.
TEST_F(InetSeamTest, TransfersInsideOneAnotherKeepTheirOwnSettings)
{
    // The body is 30000 bytes, larger than the 12288 at which the progress callback below starts
    // the inner transfers.
    Servers().PutFile("seam/outer.bin", PatternBytes(30000));
    Servers().PutFile("auth/seam/inner.inf", "inner");
    // A separate folder keeps the inner files and inner log apart from the fixture's target and
    // log, so the checks below can tell them apart.
    TempFolder other;
    const std::string innerLog = other.file("inner.log");

    // The outer transfer: through the proxy with its login, no server login, no size limit.
    UseProxy(Servers().ProxyPort());
    Settings().proxyUserName = TestServers::kProxyUser;
    Settings().proxyPassword = TestServers::kProxyPassword;
    Settings().port = Servers().HttpPort();

    // The inner transfers: direct, with the server's login, and a size limit.
    TransferRequest inner;
    inner.accessType = TvlAccessType::atDirect;
    inner.caFile = Servers().CaFile().string();
    inner.userName = TestServers::kHttpUser;
    inner.password = TestServers::kHttpPassword;
    inner.sizeLimit = 5000;
    // The inner transfers get their own TypedLogins and Observer, logging to innerLog; only user
    // is shared with the outer transfer.
    TypedLogins innerLogins;
    Observer innerObserver(innerLogins, user);
    innerObserver.log = EngineLog(innerLog, true);

    std::vector<TransferResult> innerResults;
    // Proxy requests already logged for the outer file are counted first, so the later check
    // counts only those of this run.
    const std::size_t outerRequests = Servers().ProxyLog("/seam/outer.bin").size();
    // The inner transfers run synchronously inside the outer transfer's progress callback, only
    // when exactly 12288 bytes are reported; if that count is never reported, innerResults stays
    // empty and the ASSERT below fails.
    TransferResult outer = Download(Url("/seam/outer.bin"), Target(), [&](std::uint64_t done, std::uint64_t) {
        if (done != 12288)
            return;
        inner.url = Url("/auth/seam/inner.inf");
        inner.port = Servers().HttpPort();
        innerResults.push_back(InetDownloadFile(inner, other.file("inner.inf"), innerObserver));
        // The second inner transfer reads an endless body, so its 5000-byte sizeLimit must end it.
        inner.url = Servers().OddUrl() + "/endless";
        inner.port = Servers().OddPort();
        innerResults.push_back(InetDownloadFile(inner, other.file("endless.bin"), innerObserver));
    });

    ASSERT_EQ(innerResults.size(), 2u);
    EXPECT_TRUE(innerResults[0].ok) << "the server's login, without the outer transfer's proxy";
    EXPECT_EQ(ReadFile(other.file("inner.inf")), "inner");
    EXPECT_TRUE(Servers().ProxyLog("/auth/seam/inner.inf").empty());
    // The last logged request for the inner file shows a 200 answered to the server user, which
    // proves the inner login reached the server directly.
    EXPECT_NE(Servers().HttpLog("/auth/seam/inner.inf", 2).back().find(" 200 user=vellum "), std::string::npos);
    EXPECT_FALSE(innerResults[1].ok) << "the inner size limit";
    const std::string innerText = ReadFile(innerLog);
    EXPECT_NE(innerText.find("File too large: more than 5000 bytes received."), std::string::npos) << innerText;

    EXPECT_TRUE(outer.ok) << "no size limit and the proxy's login, as its own request says";
    EXPECT_TRUE(TargetBytes() == PatternBytes(30000));
    // The proxy must have logged two new requests for the outer file, proving the outer transfer
    // kept using the proxy after the inner ones.
    EXPECT_EQ(Servers().ProxyLog("/seam/outer.bin", outerRequests + 2).size(), outerRequests + 2);
    // " user=- " shows the outer request carried no server login, even though the inner transfers
    // had one.
    EXPECT_NE(Servers().HttpLog("/seam/outer.bin", 1).back().find(" 200 user=- "), std::string::npos);
    // The outer log stays empty: the inner size-limit failure was written only to innerLog, as
    // checked above.
    EXPECT_EQ(LogLines(), std::vector<std::string>{}) << "the inner failure went to the inner log only";
    EXPECT_FALSE(innerObserver.running);
}

// A login typed into the dialog serves the rest of one update through the memory its owner
// passes; another update, with a memory of its own, asks again.
TEST_F(InetSeamTest, TypedLoginsServeOnlyTheUpdateThatKeepsThem)
{
    Settings().showMessages = static_cast<TvlShowMessages>(Bit(TvlShowMessage::mPasswordRequest));
    Settings().port = Servers().HttpPort();
    user.loginAnswers = {Login{TestServers::kHttpUser, TestServers::kHttpPassword},
                         Login{TestServers::kHttpUser, TestServers::kHttpPassword}};
    Servers().PutFile("auth/seam/typed.inf", "typed");

    // first is used for two downloads and second for one, against two queued answers; a third
    // question would find no answer left.
    TypedLogins first, second;
    for (TypedLogins* update : {&first, &first, &second}) {
        // A new Observer is made each pass, so between the first two downloads only the
        // TypedLogins object carries the typed login.
        Observer watcher(*update, user);
        Settings().url = Url("/auth/seam/typed.inf");
        EXPECT_TRUE(InetDownloadFile(Settings(), Target(), watcher).ok);
    }
    // Two questions means the second download through first reused the kept login instead of
    // asking.
    EXPECT_EQ(user.asked.size(), 2u) << "once for the first update, once for the second";
    // Logins are kept per scheme, host and port, with no path; a different port finds nothing.
    const std::string place = "http://127.0.0.1:" + std::to_string(Servers().HttpPort());
    ASSERT_TRUE(first.Find(place));
    EXPECT_EQ(first.Find(place)->user, TestServers::kHttpUser);
    EXPECT_FALSE(first.Find("http://127.0.0.1:1"));

    // A login the server refused is not kept.
    TypedLogins refused;
    user.loginAnswers = {Login{TestServers::kHttpUser, "wrong-pw"}};
    Observer watcher(refused, user);
    EXPECT_FALSE(InetDownloadFile(Settings(), Target(), watcher).ok);
    EXPECT_FALSE(refused.Find(place));
}

// Cases cover the whole 127/8 range, localhost in any letter case, ::1 bracketed or bare, and near
// misses: a name that only starts with localhost, ::2 and the empty string.
TEST(InetConnected, LoopbackHostsNeedNoRoute)
{
    struct Case {
        std::string host;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true},  {"127.1.2.3", true},         {"localhost", true}, {"LocalHost", true},
        {"[::1]", true},      {"::1", true},               {"128.0.0.1", false}, {"10.0.0.1", false},
        {"example.org", false}, {"localhost.example.org", false}, {"[::2]", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLoopbackHost(c.host), c.loopback) << c.host;
}

// HasOutsideRoute is fed texts laid out like Linux's /proc/net/route and /proc/net/ipv6_route, so
// no route table of the machine is read.
TEST(InetConnected, ARouteThroughAnotherInterfaceCounts)
{
    const std::string head = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const std::string v4Default = head + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    // Differs from v4Default only in flags 0002 instead of 0003, which drops the up bit, so the
    // default route no longer counts.
    const std::string v4Down = head + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
    const std::string v4Loopback = head + "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n";
    auto v6 = [](const std::string& destination, const char* flags, const char* iface) {
        return destination + " 40 00000000000000000000000000000000 00 00000000000000000000000000000000 00000100 "
                             "00000001 00000000 " + flags + " " + iface + "\n";
    };
    const std::string zero(32, '0');
    // Link-local and multicast routes on eth0 plus ::1 on lo give no way out.
    const std::string v6LinkLocal = v6("fe800000000000000000000000000000", "00000001", "eth0") +
                                    v6("ff000000000000000000000000000000", "00000001", "eth0") +
                                    v6("00000000000000000000000000000001", "80200001", "lo");
    const std::string v6Default = v6(zero, "00000003", "eth0");
    // Both rows carry flag bit 0x0200, which Linux names RTF_REJECT, so neither zero-destination
    // route counts.
    const std::string v6Rejected = v6(zero, "00200200", "lo") + v6(zero, "00000201", "eth0");
    struct Case {
        const char* what;
        std::string ipv4, ipv6;
        bool connected;
    } cases[] = {
        {"nothing", head, "", false},
        {"IPv4 default route", v4Default, "", true},
        {"IPv4 route that is down", v4Down, "", false},
        {"loopback only", v4Loopback, v6LinkLocal, false},
        {"IPv6 default route", v4Loopback, v6Default, true},
        {"IPv6 rejecting routes", head, v6Rejected, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasOutsideRoute(c.ipv4, c.ipv6), c.connected) << c.what;
}

// A loopback host counts as connected whatever the routes say, also when the URL carries a login
// before the host.
TEST(InetConnected, ThisMachineIsAlwaysReachable)
{
    EXPECT_TRUE(InetIsConnected("http://127.0.0.1:8080/x.inf"));
    EXPECT_TRUE(InetIsConnected("ftp://user:pw@localhost/x.inf"));
}

}  // namespace
}  // namespace vellum::test
