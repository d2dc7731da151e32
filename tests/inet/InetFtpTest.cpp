// FTP transfers against pyftpdlib: the login, the directory relative to the login directory,
// the passes and the failures.
#include "InetFixture.h"

namespace vellum::test {
namespace {

class InetFtpTest : public InetTest {
protected:
    void SetUp() override
    {
        InetTest::SetUp();
        Settings().userName = TestServers::kFtpUser;
        Settings().password = TestServers::kFtpPassword;
    }
    bool FetchFtp(const std::string& path) { return Fetch(Servers().FtpUrl() + path, Servers().FtpPort()); }
};

TEST_F(InetFtpTest, FetchesFromTheUrlsDirectoryBelowTheLoginDirectory)
{
    Servers().PutFtpFile("a/b/file.inf", PatternBytes(12288));
    Servers().PutFtpFile("file.inf", "the wrong one");
    EXPECT_TRUE(FetchFtp("/a/b/file.inf"));
    EXPECT_EQ(TargetBytes(), PatternBytes(12288));
    EXPECT_EQ(passes, (std::vector<Pass>{{12288, 12288}, {12288, 12288}}));
    EXPECT_EQ(Servers().FtpLog("<- CWD a/b", 1).size(), 1u);
    EXPECT_EQ(Servers().FtpLog("<- RETR file.inf", 1).size(), 1u);
    EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

TEST_F(InetFtpTest, EmptyFile)
{
    Servers().PutFtpFile("empty.inf", "");
    EXPECT_TRUE(FetchFtp("/empty.inf"));
    EXPECT_EQ(TargetBytes(), "");
    EXPECT_EQ(passes, (std::vector<Pass>{{0, 0}}));
}

TEST_F(InetFtpTest, MissingFile)
{
    struct Case {
        std::string path;
        TvlRunMode mode;
        std::vector<std::string> messages;
    } cases[] = {
        {"/missing.inf", TvlRunMode::rmNormal, {"Error: 404 - File not found or inaccessible: missing.inf"}},
        {"/no/such/dir/missing.inf", TvlRunMode::rmNormal,
         {"Error: 404 - File not found or inaccessible: missing.inf"}},
        {"/missing.inf", TvlRunMode::rmHide, {}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(LogPath());
        user.asked.clear();
        Settings().showMessages = static_cast<TvlShowMessages>(Bit(TvlShowMessage::mNoFile));
        Settings().runMode = c.mode;
        EXPECT_FALSE(FetchFtp(c.path));
        auto log = LogLines();
        ASSERT_EQ(log.size(), 6u) << c.path;
        EXPECT_EQ(log[0], "Failed to open ftp file.");
        EXPECT_EQ(log[2].substr(0, 4), "550 ") << log[2];
        EXPECT_EQ(log[3], "INet download terminated due to error.");
        auto reasons = Reasons();
        ASSERT_EQ(reasons.size(), 2u) << c.path;
        EXPECT_TRUE(reasons[0].starts_with("Reason: ")) << reasons[0];
        EXPECT_EQ(Messages(), c.messages) << c.path;
    }
}

TEST_F(InetFtpTest, RefusedLoginIsAConnectionFailureAndKeepsThePasswordOutOfTheLog)
{
    Settings().password = "wrong-ftp-password";
    Settings().showMessages = static_cast<TvlShowMessages>(Bit(TvlShowMessage::mHostUnreachable));
    EXPECT_FALSE(FetchFtp("/x.inf"));
    auto log = LogLines();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0], "Failed to connect to resource.");
    EXPECT_EQ(log[1], "Error code: 67");
    EXPECT_EQ(log[2].substr(0, 4), "530 ") << log[2];
    EXPECT_EQ(log[3], "INet download terminated due to error.");
    auto reasons = Reasons();
    EXPECT_EQ(reasons.size(), 2u);
    log.insert(log.end(), reasons.begin(), reasons.end());
    for (const auto& line : log)
        EXPECT_EQ(line.find("wrong-ftp-password"), std::string::npos) << line;
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "Host is unreachable. Please check your Internet connection.\r127.0.0.1"}));
}

}  // namespace
}  // namespace vellum::test
