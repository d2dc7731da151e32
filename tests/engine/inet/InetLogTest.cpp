// The engine log writer and the error lines of the transfer layer.
#include <gtest/gtest.h>

#include "engine/InetLog.h"
#include "engine/InetSettings.h"
#include "support/TempFolder.h"

namespace vellum {
namespace {

using test::ReadFile;

class InetLogTest : public ::testing::Test {
protected:
    // Every case starts from default settings and an empty last response, with the log going into
    // this test's own folder.
    void SetUp() override
    {
        InetSettings() = TransferSettings{};
        InetSettings().logEnabled = true;
        InetSettings().logPath = folder.file("vl.log");
        // LogInetError reads its reply code and reply line from here, so stale values from an
        // earlier test would change the expected text.
        InetLastResponse() = {};
    }
    std::string Log() const { return std::filesystem::exists(folder.file("vl.log")) ? ReadFile(folder.file("vl.log")) : "<none>"; }

    test::TempFolder folder;
};

TEST_F(InetLogTest, AppendsLinesEndedByCrLf)
{
    WriteLogLine("first");
    WriteLogLine("");
    // A CRLF inside the text is written as it is, not escaped.
    WriteLogLine("two\r\nlines");
    EXPECT_EQ(Log(), "first\r\n\r\ntwo\r\nlines\r\n");
}

TEST_F(InetLogTest, WritesNothingWhenDisabled)
{
    InetSettings().logEnabled = false;
    WriteLogLine("first");
    EXPECT_EQ(Log(), "<none>");
}

TEST_F(InetLogTest, ErrorLinesTakeTheCodeOrElseTheServersReply)
{
    // A nonzero code wins, and 0 falls back to the reply code. The second line is the reply line,
    // which is empty when there is none.
    struct Case {
        long code;
        long replyCode;
        std::string replyLine;
        std::string expected;
    } cases[] = {
        {7, 0, "", "Error code: 7\r\n\r\n"},
        {18, 200, "HTTP/1.1 200 OK", "Error code: 18\r\nHTTP/1.1 200 OK\r\n"},
        {0, 404, "HTTP/1.1 404 Not Found", "Error code: 404\r\nHTTP/1.1 404 Not Found\r\n"},
        {0, 0, "", "Error code: 0\r\n\r\n"},
    };
    for (const auto& c : cases) {
        // WriteLogLine appends, so each case starts from a removed file.
        std::filesystem::remove(folder.file("vl.log"));
        InetLastResponse().replyCode = c.replyCode;
        InetLastResponse().replyLine = c.replyLine;
        LogInetError(c.code);
        EXPECT_EQ(Log(), c.expected) << c.code;
    }
}

TEST_F(InetLogTest, ErrorLinesNeverCarryAPassword)
{
    InetSettings().password = "ftp-pw";
    InetSettings().proxyPassword = "proxy-pw";
    InetLastResponse().typedPassword = "typed-pw";
    InetLastResponse().replyLine = "530 Login with ftp-pw, proxy-pw or typed-pw refused";
    LogInetError(67);
    // Each configured or typed password is replaced by *** wherever it appears in the reply line.
    EXPECT_EQ(Log(), "Error code: 67\r\n530 Login with ***, *** or *** refused\r\n");
}

}  // namespace
}  // namespace vellum
