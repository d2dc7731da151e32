// Texts that reach a request line or a login never carry a control character: a user name with
// CR LF would give the FTP server a second command. Such a transfer is refused before anything
// is sent, wherever the text came from.
#include "InetFixture.h"

namespace vellum::test {
namespace {

using platform::Login;

class InetRequestTextTest : public InetTest {};

TEST_F(InetRequestTextTest, ControlCharactersInTheRequestAreRefusedBeforeAnythingIsSent)
{
    Servers().PutFtpFile("important", "keep me");
    Servers().PutFtpFile("file.inf", "the file");
    const std::string injected = "\r\nDELE /important";
    struct Case {
        const char* field;
        void (*set)(TransferRequest&, const std::string&);
        std::string path;
    } cases[] = {
        {"user name", [](TransferRequest& r, const std::string& v) { r.userName += v; }, "/file.inf"},
        {"password", [](TransferRequest& r, const std::string& v) { r.password += v; }, "/file.inf"},
        {"URL", [](TransferRequest&, const std::string&) {}, "/file.inf" + injected},
        {"proxy server", [](TransferRequest& r, const std::string& v) { r.proxyServer += v; }, "/file.inf"},
        {"proxy port", [](TransferRequest& r, const std::string& v) { r.proxyPort += v; }, "/file.inf"},
        {"proxy user name", [](TransferRequest& r, const std::string& v) { r.proxyUserName += v; }, "/file.inf"},
        {"proxy password", [](TransferRequest& r, const std::string& v) { r.proxyPassword += v; }, "/file.inf"},
        {"user name", [](TransferRequest& r, const std::string&) { r.userName += '\t'; }, "/file.inf"},
        {"user name", [](TransferRequest& r, const std::string&) { r.userName += '\x7f'; }, "/file.inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        std::filesystem::remove(LogPath());
        Settings().userName = TestServers::kFtpUser;
        Settings().password = TestServers::kFtpPassword;
        Settings().proxyServer = "127.0.0.1";
        Settings().proxyPort = "8080";
        Settings().proxyUserName = "proxy";
        Settings().proxyPassword = "proxy-pw";
        c.set(Settings(), injected);
        const std::size_t before = Servers().FtpLog("<- ").size();
        Settings().port = Servers().FtpPort();
        const TransferResult result = Download(Servers().FtpUrl() + c.path, Target());
        EXPECT_FALSE(result.ok);
        const std::string why = std::string("The ") + c.field + " holds a control character; nothing was sent.";
        EXPECT_EQ(result.errorText, why);
        EXPECT_EQ(LogLines(), std::vector<std::string>{"Request refused. " + why});
        EXPECT_EQ(Servers().FtpLog("<- ").size(), before) << "the FTP server heard no command";
        EXPECT_FALSE(TargetExists());
        EXPECT_FALSE(observer.running);
    }
    EXPECT_TRUE(Servers().FtpLog("DELE").empty());
    // The same login without the injected command is fetched.
    Settings() = TransferRequest{};
    Settings().accessType = TvlAccessType::atDirect;
    Settings().userName = TestServers::kFtpUser;
    Settings().password = TestServers::kFtpPassword;
    EXPECT_TRUE(Fetch(Servers().FtpUrl() + "/file.inf", Servers().FtpPort()));
}

// A login typed into the dialog is held to the same rule: the second request is not sent.
TEST_F(InetRequestTextTest, TypedLoginWithAControlCharacterIsNotSent)
{
    Servers().PutFile("auth/typed.inf", "secret file");
    Settings().showMessages = static_cast<TvlShowMessages>(Bit(TvlShowMessage::mPasswordRequest));
    user.loginAnswers = {Login{TestServers::kHttpUser, std::string(TestServers::kHttpPassword) + "\r\nX-Evil: 1"}};
    EXPECT_FALSE(Fetch(Servers().HttpUrl() + "/auth/typed.inf", Servers().HttpPort()));
    EXPECT_EQ(Servers().HttpLog("/auth/typed.inf", 1).size(), 1u) << "only the request that was answered with 401";
    const auto log = LogLines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "Request refused. The login holds a control character; nothing was sent.");
}

}  // namespace
}  // namespace vellum::test
