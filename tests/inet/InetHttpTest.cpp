// HTTP transfers against nginx, tinyproxy and the misbehaving server: the status loop, the
// read passes, cancel, the log lines and the messages.
#include <cstdlib>

#include "InetFixture.h"
#include "utils/UtilsCopy.h"
#include "servers/ChildProcess.h"

namespace vellum::test {
namespace {

using platform::Login;
using platform::MsgResult;

const std::vector<std::string> kTerminated404 = {"INet download terminated due to error.", "Error code: 404",
                                                 "HTTP/1.1 404 Not Found"};

TvlShowMessages Show(std::initializer_list<TvlShowMessage> messages)
{
    TvlShowMessages mask = 0;
    for (auto m : messages)
        mask |= static_cast<TvlShowMessages>(Bit(m));
    return mask;
}

template <class Option>
std::uint32_t Options(std::initializer_list<Option> options)
{
    std::uint32_t mask = 0;
    for (auto o : options)
        mask |= Bit(o);
    return mask;
}

class InetHttpTest : public InetTest {
protected:
    int Http() { return Servers().HttpPort(); }
    std::string Url(const std::string& path) { return Servers().HttpUrl() + path; }
};

TEST_F(InetHttpTest, FetchesAFileInPassesOf12288Bytes)
{
    struct Case {
        std::size_t size;
        std::vector<Pass> passes;
    } cases[] = {
        {0, {{0, 0}}},
        {1, {{1, 1}, {1, 1}}},
        {12288, {{12288, 12288}, {12288, 12288}}},
        {12289, {{12288, 12289}, {12289, 12289}, {12289, 12289}}},
        {30000, {{12288, 30000}, {24576, 30000}, {30000, 30000}, {30000, 30000}}},
    };
    for (const auto& c : cases) {
        const std::string name = "/passes-" + std::to_string(c.size) + ".bin";
        Servers().PutFile(name.substr(1), PatternBytes(c.size));
        passes.clear();
        EXPECT_TRUE(Fetch(Url(name), Http())) << c.size;
        EXPECT_EQ(passes, c.passes) << c.size;
        EXPECT_EQ(TargetBytes(), PatternBytes(c.size)) << c.size;
        EXPECT_EQ(Servers().HttpLog(name, 1).size(), 1u) << "one request, the size comes with it";
    }
    EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

TEST_F(InetHttpTest, LargeBodyComesWholeInEqualBlocks)
{
    const std::size_t size = 5 * 1024 * 1024 + 7;
    Servers().PutFile("large.bin", PatternBytes(size));
    EXPECT_TRUE(Fetch(Url("/large.bin"), Http()));
    EXPECT_TRUE(TargetBytes() == PatternBytes(size));
    const std::size_t whole = size / kInetBlockSize;
    ASSERT_EQ(passes.size(), whole + 2);
    for (std::size_t i = 0; i < whole; ++i)
        ASSERT_EQ(passes[i].done, (i + 1) * kInetBlockSize) << i;
    EXPECT_EQ(passes[whole], (Pass{size, size}));
    EXPECT_EQ(passes[whole + 1], (Pass{size, size}));
}

TEST_F(InetHttpTest, RunningFlagIsSetOnlyDuringTheTransfer)
{
    Servers().PutFile("running.bin", PatternBytes(100));
    observer.cancel = false;
    bool runningInside = false;
    Settings().port = Http();
    EXPECT_TRUE(Download(Url("/running.bin"), Target(),
                         [&](std::uint64_t, std::uint64_t) { runningInside = observer.running; }).ok);
    EXPECT_TRUE(runningInside);
    EXPECT_FALSE(observer.running);
}

TEST_F(InetHttpTest, AsksForThePathWithoutQueryFromTheConfiguredPort)
{
    Servers().PutFile("pub/query.inf", "info");
    // Port 1 of the URL is not used: the configured port is.
    EXPECT_TRUE(Fetch("http://user:pw@127.0.0.1:1/pub/query.inf?x=1#part", Http()));
    auto requests = Servers().HttpLog("/pub/query.inf", 1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("GET /pub/query.inf 200 user=- ua=\"Vellum\"")) << requests[0];
    EXPECT_EQ(TargetBytes(), "info");
}

TEST_F(InetHttpTest, ExpectedSizeReplacesTheServersAndAMissingSizeIsLogged)
{
    // The server gives no size: the expected one is the total, and nothing is logged.
    const std::string url = "http://someone:url-secret@127.0.0.1/nolength/100";
    Settings().expectedSize = 100;
    EXPECT_TRUE(Fetch(url, Servers().OddPort()));
    EXPECT_EQ(passes, (std::vector<Pass>{{100, 100}, {100, 100}}));
    EXPECT_EQ(LogLines(), std::vector<std::string>{});

    // The logged URL names the port the transfer used, never the login.
    Settings().expectedSize = 0;
    passes.clear();
    EXPECT_TRUE(Fetch(url, Servers().OddPort()));
    EXPECT_EQ(passes, (std::vector<Pass>{{100, 0}, {100, 0}}));
    EXPECT_EQ(TargetBytes(), PatternBytes(100));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Cannot retrieve file size information for http://127.0.0.1:" +
                                                        std::to_string(Servers().OddPort()) + "/nolength/100",
                                                    "Error code: 200", "HTTP/1.1 200 OK"}));
}

TEST_F(InetHttpTest, NotFound)
{
    struct Case {
        TvlShowMessages show;
        TvlRunMode mode;
        std::size_t requests;
        std::vector<std::string> messages;
    } cases[] = {
        {0, TvlRunMode::rmNormal, 2, {}},
        {Show({TvlShowMessage::mNoFile}), TvlRunMode::rmNormal, 1,
         {"Error: 404 - File not found or inaccessible: nf-1.inf"}},
        {Show({TvlShowMessage::mNoFile}), TvlRunMode::rmSilent, 2, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "/missing/nf-" + std::to_string(n++) + ".inf";
        std::filesystem::remove(LogPath());
        user.asked.clear();
        Settings().showMessages = c.show;
        Settings().runMode = c.mode;
        EXPECT_FALSE(Fetch(Url(name), Http()));
        EXPECT_EQ(Servers().HttpLog(name, c.requests).size(), c.requests) << name;
        EXPECT_EQ(Messages(), c.messages) << name;
        EXPECT_EQ(LogLines(), kTerminated404) << name;
        EXPECT_TRUE(passes.empty());
    }
    ASSERT_EQ(user.asked.size(), 0u);
}

TEST_F(InetHttpTest, NotFoundMessageHasTheCaptionAndTheErrorIcon)
{
    Settings().showMessages = Show({TvlShowMessage::mNoFile});
    Settings().texts.caption = "Updater";
    EXPECT_FALSE(Fetch(Url("/missing/caption.inf"), Http()));
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_EQ(user.asked[0].title, "Updater");
    EXPECT_EQ(user.asked[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(user.asked[0].buttons, platform::MsgButtons::Ok);
}

TEST_F(InetHttpTest, BadRequestIsLoggedOnce)
{
    EXPECT_FALSE(Fetch(Url("/bad"), Http()));
    EXPECT_EQ(Servers().HttpLog("/bad", 1).size(), 1u);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "Error: HTTP_STATUS_BAD_REQUEST, Error code: 400.",
                              "The request could not be processed by the server due to invalid syntax.",
                              "INet download terminated due to error.", "Error code: 400",
                              "HTTP/1.1 400 Bad Request"}));
}

TEST_F(InetHttpTest, ServerLogin)
{
    const std::string right = TestServers::kHttpUser;
    const std::string rightPw = TestServers::kHttpPassword;
    struct Case {
        const char* what;
        std::string userName, password;
        TvlShowMessages show;
        TvlInternetOptions options;
        std::optional<Login> typed;
        bool ok;
        std::string secondUser;  // as nginx saw it on the second request
        std::size_t dialogs;
    } cases[] = {
        {"configured login", right, rightPw, 0, 0, {}, true, right, 0},
        {"configured wrong password", right, "wrong-pw", Show({TvlShowMessage::mPasswordRequest}), 0, {}, false,
         right, 0},
        {"no login, no dialog", "", "", 0, 0, {}, false, "-", 0},
        {"login typed into the dialog", "", "", Show({TvlShowMessage::mPasswordRequest}), 0, Login{right, rightPw},
         true, right, 1},
        {"dialog cancelled", "", "", Show({TvlShowMessage::mPasswordRequest}), 0, std::nullopt, false, "-", 1},
        // ioNoAuthentication stops the dialog, never the configured login.
        {"no authentication, configured login", right, rightPw, Show({TvlShowMessage::mPasswordRequest}),
         static_cast<TvlInternetOptions>(Bit(TvlInternetOption::ioNoAuthentication)), {}, true, right, 0},
        {"no authentication, no login", "", "", Show({TvlShowMessage::mPasswordRequest}),
         static_cast<TvlInternetOptions>(Bit(TvlInternetOption::ioNoAuthentication)), Login{right, rightPw}, false,
         "-", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "/auth/login-" + std::to_string(n++) + ".inf";
        Servers().PutFile(name.substr(1), "secret file");
        std::filesystem::remove(LogPath());
        user.asked.clear();
        user.loginAnswers = {c.typed};
        typedLogins.Clear();  // each case is an update of its own
        Settings().userName = c.userName;
        Settings().password = c.password;
        Settings().showMessages = c.show;
        Settings().internetOptions = c.options;

        EXPECT_EQ(Fetch(Url(name), Http()), c.ok) << c.what;
        auto requests = Servers().HttpLog(name, 2);
        ASSERT_EQ(requests.size(), 2u) << c.what;
        EXPECT_NE(requests[0].find(" 401 user=- "), std::string::npos) << c.what << ": " << requests[0];
        EXPECT_NE(requests[1].find((c.ok ? " 200 user=" : " 401 user=") + c.secondUser + " "), std::string::npos)
            << c.what << ": " << requests[1];
        ASSERT_EQ(user.asked.size(), c.dialogs) << c.what;
        if (c.dialogs) {
            EXPECT_EQ(user.asked[0].what, "login");
            EXPECT_EQ(user.asked[0].text, "127.0.0.1");
        }
        if (c.ok) {
            EXPECT_EQ(TargetBytes(), "secret file");
        } else {
            EXPECT_EQ(LogLines(), (std::vector<std::string>{"INet download terminated due to error.",
                                                            "Error code: 401", "HTTP/1.1 401 Unauthorized"}))
                << c.what;
        }
    }
}

TEST_F(InetHttpTest, KeepConnectionCarriesTheSecondTryOnTheSameConnection)
{
    auto connection = [](const std::string& line) { return line.substr(line.rfind(" conn=")); };
    Servers().PutFile("auth/keep.inf", "kept");
    Settings().userName = TestServers::kHttpUser;
    Settings().password = TestServers::kHttpPassword;
    for (bool keep : {false, true}) {
        Settings().internetOptions =
            keep ? static_cast<TvlInternetOptions>(Bit(TvlInternetOption::ioKeepConnection)) : 0;
        const std::size_t before = Servers().HttpLog("/auth/keep.inf").size();
        EXPECT_TRUE(Fetch(Url("/auth/keep.inf"), Http()));
        auto requests = Servers().HttpLog("/auth/keep.inf", before + 2);
        ASSERT_EQ(requests.size(), before + 2);
        EXPECT_EQ(connection(requests[before]) == connection(requests[before + 1]), keep)
            << requests[before] << "\n" << requests[before + 1];
    }
}

TEST_F(InetHttpTest, UrlThatCannotBeSplitFailsWithTheGeneralLinesOnly)
{
    EXPECT_FALSE(Fetch("http://", Http()));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"INet download terminated due to error.", "Error code: 0", ""}));
    EXPECT_TRUE(user.asked.empty());
}

TEST_F(InetHttpTest, Redirects)
{
    using enum TvlInternetOption;
    Servers().PutFile("target.inf", "moved here");
    struct Case {
        std::string url;
        TvlInternetOptions options;
        bool ok;
    } cases[] = {
        {Url("/moved/target.inf"), 0, true},
        {Url("/moved/target.inf"), static_cast<TvlInternetOptions>(Bit(ioNoAutoRedirect)), false},
        {Url("/to-https/target.inf"), 0, false},
        {Url("/to-https/target.inf"), static_cast<TvlInternetOptions>(Bit(ioIgnoreRedirectToHTTPS)), true},
        {Url("/to-https/target.inf"), static_cast<TvlInternetOptions>(Bit(ioIgnoreRedirectToHTTP)), false},
        {Servers().HttpsUrl() + "/to-http/target.inf", 0, false},
        {Servers().HttpsUrl() + "/to-http/target.inf", static_cast<TvlInternetOptions>(Bit(ioIgnoreRedirectToHTTP)),
         true},
    };
    for (const auto& c : cases) {
        Settings().internetOptions = c.options;
        int port = c.url.starts_with("https") ? Servers().HttpsPort() : Http();
        EXPECT_EQ(Fetch(c.url, port), c.ok) << c.url << " options " << c.options;
        if (c.ok) {
            EXPECT_EQ(TargetBytes(), "moved here");
        }
    }
}

TEST_F(InetHttpTest, CookiesComeBackUnlessSwitchedOff)
{
    EXPECT_TRUE(Fetch(Url("/cookie/start"), Http()));
    EXPECT_EQ(TargetBytes(), "cookie\n");
    Settings().internetOptions = static_cast<TvlInternetOptions>(Bit(TvlInternetOption::ioNoCookies));
    EXPECT_FALSE(Fetch(Url("/cookie/start"), Http()));
    EXPECT_NE(Servers().HttpLog("/cookie/check", 2).back().find(" 403 "), std::string::npos);
}

TEST_F(InetHttpTest, NoCacheOptionsAskProxiesAndServersForAFreshCopy)
{
    using enum TvlCacheOption;
    struct Case {
        TvlCacheOptions options;
        bool noCache;
    } cases[] = {
        {0, false},
        {static_cast<TvlCacheOptions>(Bit(coAlwaysReload)), true},
        {static_cast<TvlCacheOptions>(Bit(coPragmaNoCache)), true},
        {static_cast<TvlCacheOptions>(Bit(coNoCacheWrite) | Bit(coUseCacheIfNetFail)), false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "/cache-" + std::to_string(n++) + ".inf";
        Servers().PutFile(name.substr(1), "x");
        Settings().cacheOptions = c.options;
        EXPECT_TRUE(Fetch(Url(name), Http()));
        auto requests = Servers().HttpLog(name, 1);
        ASSERT_EQ(requests.size(), 1u);
        const char* expected = c.noCache ? "pragma=\"no-cache\" cc=\"no-cache\"" : "pragma=\"-\" cc=\"-\"";
        EXPECT_NE(requests[0].find(expected), std::string::npos) << requests[0];
    }
}

TEST_F(InetHttpTest, RefusedConnection)
{
    const int closedPort = FreePort();
    const std::vector<std::string> log = {"Failed to connect to resource.", "Error code: 7", "",
                                          "INet download terminated due to error.", "Error code: 7", ""};
    struct Case {
        TvlShowMessages show;
        TvlRunMode mode;
        std::vector<std::string> messages;
    } cases[] = {
        {0, TvlRunMode::rmNormal, {}},
        {Show({TvlShowMessage::mHostUnreachable}), TvlRunMode::rmNormal,
         {"Host is unreachable. Please check your Internet connection.\r127.0.0.1"}},
        {Show({TvlShowMessage::mHostUnreachable}), TvlRunMode::rmHide, {}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(LogPath());
        user.asked.clear();
        Settings().showMessages = c.show;
        Settings().runMode = c.mode;
        EXPECT_FALSE(Fetch(Url("/x.inf"), closedPort));
        EXPECT_EQ(LogLines(), log);
        // Each error is followed by libcurl's reason.
        const std::string reason = "Reason: Failed to connect to 127.0.0.1 port " + std::to_string(closedPort);
        auto reasons = Reasons();
        ASSERT_EQ(reasons.size(), 2u);
        for (const auto& line : reasons)
            EXPECT_TRUE(line.starts_with(reason)) << line;
        EXPECT_EQ(Messages(), c.messages);
    }
}

TEST_F(InetHttpTest, DroppedConnection)
{
    const std::vector<std::string> lost = {"Connection lost downloading file: 20000", "Error code: 18",
                                           "HTTP/1.1 200 OK"};
    const std::vector<std::string> terminated = {"INet download terminated due to error.", "Error code: 18",
                                                 "HTTP/1.1 200 OK"};
    struct Case {
        TvlShowMessages show;
        TvlRunMode mode;
        bool lostLines;
        std::vector<std::string> messages;
    } cases[] = {
        {0, TvlRunMode::rmNormal, false, {}},
        {Show({TvlShowMessage::mConnLost}), TvlRunMode::rmSilent, true, {}},
        {Show({TvlShowMessage::mConnLost}), TvlRunMode::rmNormal, true,
         {"Connection with remote server lost. Restore connection and try again.20000"}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(LogPath());
        user.asked.clear();
        passes.clear();
        Settings().showMessages = c.show;
        Settings().runMode = c.mode;
        EXPECT_FALSE(Fetch(Url("/drop/30000/20000"), Servers().OddPort()));
        // One whole block, then the failed read counts as an empty one.
        EXPECT_EQ(passes, (std::vector<Pass>{{12288, 30000}, {12288, 30000}}));
        EXPECT_FALSE(TargetExists()) << "the partial file is removed";
        auto expected = terminated;
        if (c.lostLines)
            expected.insert(expected.begin(), lost.begin(), lost.end());
        EXPECT_EQ(LogLines(), expected);
        EXPECT_EQ(Reasons(), std::vector<std::string>(c.lostLines ? 2 : 1,
                                                       "Reason: transfer closed with 10000 bytes remaining to read"));
        EXPECT_EQ(Messages(), c.messages);
    }
}

TEST_F(InetHttpTest, SlowBodyStillComesInWholeBlocks)
{
    EXPECT_TRUE(Fetch(Url("/slow/30000/1000/1"), Servers().OddPort()));
    EXPECT_EQ(passes, (std::vector<Pass>{{12288, 30000}, {24576, 30000}, {30000, 30000}, {30000, 30000}}));
    EXPECT_EQ(TargetBytes(), PatternBytes(30000));
}

TEST_F(InetHttpTest, StalledBodyFailsAfterTheStallTimeout)
{
    Settings().lowSpeedTime = 1;
    EXPECT_FALSE(Fetch(Url("/stall/0"), Servers().OddPort()));
    EXPECT_EQ(LogLines().front(), "INet download terminated due to error.");
    EXPECT_EQ(LogLines().at(1), "Error code: 28");
    ASSERT_EQ(Reasons().size(), 1u);
    EXPECT_TRUE(Reasons()[0].starts_with("Reason: Operation too slow.")) << Reasons()[0];
}

TEST_F(InetHttpTest, Cancel)
{
    Servers().PutFile("cancel.bin", PatternBytes(50000));
    struct Case {
        const char* what;
        bool warn;
        MsgResult answer;
        bool ok;
        std::size_t passes;
    } cases[] = {
        {"answered No", true, MsgResult::No, true, 6},
        {"answered Yes", true, MsgResult::Yes, false, 2},
        {"without warning", false, MsgResult::Yes, false, 2},
    };
    for (const auto& c : cases) {
        user.asked.clear();
        user.messageAnswers = {c.answer};
        Settings().warnOnCancel = c.warn;
        observer.cancel = false;
        Settings().port = Http();
        std::size_t calls = 0;
        bool ok = Download(Url("/cancel.bin"), Target(), [&](std::uint64_t, std::uint64_t) {
            if (++calls == 1)
                observer.cancel = true;  // the Cancel button, during the first pass
        }).ok;
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(calls, c.passes) << c.what;
        EXPECT_EQ(observer.cancel, !c.ok) << c.what << ": the flag stays set when the transfer stops";
        if (c.ok) {
            EXPECT_EQ(TargetBytes(), PatternBytes(50000)) << c.what;
        } else {
            EXPECT_FALSE(TargetExists()) << c.what << ": the partial file is removed";
        }
        ASSERT_EQ(user.asked.size(), c.warn ? 1u : 0u) << c.what;
        if (c.warn) {
            EXPECT_EQ(user.asked[0].kind, platform::MsgKind::Confirmation);
            EXPECT_EQ(user.asked[0].buttons, platform::MsgButtons::YesNo);
            EXPECT_EQ(user.asked[0].text, "The update is not complete. Are you sure you want to cancel?");
        }
        EXPECT_EQ(LogLines(), std::vector<std::string>{}) << c.what << ": a cancel is not an error";
    }
}

TEST_F(InetHttpTest, TargetFolderIsCreatedAndAnUnwritableTargetThrows)
{
    Servers().PutFile("folder.inf", "in a new folder");
    TempFolder folder;
    const std::string nested = folder.file("new/sub/folder.inf");
    Settings().port = Http();
    EXPECT_TRUE(Download(Url("/folder.inf"), nested).ok);
    EXPECT_EQ(ReadFile(nested), "in a new folder");

    // A folder where the file should go: the error reaches the caller, every handle released.
    EXPECT_THROW(Download(Url("/folder.inf"), folder.file("new")), IoError);
    EXPECT_FALSE(observer.running);
}

class InetProxyTest : public InetHttpTest {
protected:
    void UseProxy() { InetTest::UseProxy(Servers().ProxyPort()); }
};

TEST_F(InetProxyTest, ProxyLogin)
{
    struct Case {
        const char* what;
        std::string proxyUser, proxyPassword;
        std::optional<Login> typed;
        bool ok;
        std::size_t proxyRequests;
        std::string lastCode;
    } cases[] = {
        {"configured", TestServers::kProxyUser, TestServers::kProxyPassword, {}, true, 2, ""},
        // tinyproxy answers a wrong login with 401, which is one more status to try once.
        {"wrong password", TestServers::kProxyUser, "wrong-proxy-pw", {}, false, 3, "Error code: 401"},
        {"typed", "", "", Login{TestServers::kProxyUser, TestServers::kProxyPassword}, true, 2, ""},
        {"none", "", "", std::nullopt, false, 2, "Error code: 407"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "/proxied-" + std::to_string(n++) + ".inf";
        Servers().PutFile(name.substr(1), "via proxy");
        std::filesystem::remove(LogPath());
        UseProxy();
        Settings().proxyUserName = c.proxyUser;
        Settings().proxyPassword = c.proxyPassword;
        Settings().showMessages = Show({TvlShowMessage::mPasswordRequest});
        user.loginAnswers = {c.typed};
        typedLogins.Clear();  // each case is an update of its own
        EXPECT_EQ(Fetch(Url(name), Http()), c.ok) << c.what;
        EXPECT_EQ(Servers().ProxyLog(name, c.proxyRequests).size(), c.proxyRequests) << c.what;
        EXPECT_EQ(Servers().HttpLog(name, c.ok ? 1 : 0).size(), c.ok ? 1u : 0u) << c.what;
        if (!c.ok) {
            EXPECT_EQ(LogLines().at(1), c.lastCode) << c.what;
        }
        for (const auto& line : LogLines())
            EXPECT_EQ(line.find("proxy-pw"), std::string::npos) << line;
    }
}

TEST_F(InetProxyTest, HttpsTunnelAsksForTheProxyLoginToo)
{
    Servers().PutFile("tunnel.inf", "through the tunnel");
    UseProxy();
    Settings().proxyUserName = TestServers::kProxyUser;
    Settings().proxyPassword = TestServers::kProxyPassword;
    EXPECT_TRUE(Fetch(Servers().HttpsUrl() + "/tunnel.inf", Servers().HttpsPort()));
    EXPECT_EQ(TargetBytes(), "through the tunnel");
    const std::string tunnel = "CONNECT 127.0.0.1:" + std::to_string(Servers().HttpsPort());
    EXPECT_EQ(Servers().ProxyLog(tunnel, 2).size(), 2u) << "one 407, then the tunnel";
}

TEST_F(InetProxyTest, BypassListAndAccessTypes)
{
    Servers().PutFile("bypass.inf", "direct");
    UseProxy();
    Settings().proxyBypass = "localhost; 127.0.0.1,";
    EXPECT_TRUE(Fetch(Url("/bypass.inf"), Http()));
    EXPECT_TRUE(Servers().ProxyLog("/bypass.inf").empty());

    // The environment's proxy serves atPreconfig only.
    Servers().PutFile("preconfig.inf", "env");
    const std::string proxy = "http://127.0.0.1:" + std::to_string(Servers().ProxyPort());
    ::setenv("http_proxy", proxy.c_str(), 1);
    ::setenv("no_proxy", "", 1);
    Settings().proxyServer = "";
    Settings().accessType = TvlAccessType::atDirect;
    EXPECT_TRUE(Fetch(Url("/preconfig.inf"), Http()));
    EXPECT_TRUE(Servers().ProxyLog("/preconfig.inf").empty());
    Settings().accessType = TvlAccessType::atPreconfig;
    EXPECT_FALSE(Fetch(Url("/preconfig.inf"), Http())) << "the proxy asks for a login";
    EXPECT_EQ(Servers().ProxyLog("/preconfig.inf", 2).size(), 2u);
    ::unsetenv("http_proxy");
    ::unsetenv("no_proxy");
}

}  // namespace
}  // namespace vellum::test
