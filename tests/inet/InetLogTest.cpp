// The engine log writer and the error lines of the transfer layer.
#include <gtest/gtest.h>

#include "inet/InetLog.h"
#include "support/TempFolder.h"

namespace vellum {
namespace {

using test::ReadFile;

class InetLogTest : public ::testing::Test {
protected:
    std::string Log() const { return std::filesystem::exists(folder.file("vl.log")) ? ReadFile(folder.file("vl.log")) : "<none>"; }

    test::TempFolder folder;
    // Enabled, and writing into the temporary folder that each test starts with.
    EngineLog log{folder.file("vl.log"), true};
    TransferResult last;
};

// Each call appends its text followed by CR LF. An empty line becomes a bare CR LF, and CR LF
// inside the text is kept as it is.
TEST_F(InetLogTest, AppendsLinesEndedByCrLf)
{
    log.WriteLogLine("first");
    log.WriteLogLine("");
    log.WriteLogLine("two\r\nlines");
    EXPECT_EQ(Log(), "first\r\n\r\ntwo\r\nlines\r\n");
}

TEST_F(InetLogTest, WritesNothingWhenDisabled)
{
    EngineLog(folder.file("vl.log"), false).WriteLogLine("first");
    // A default-built log writes nothing either.
    EngineLog().WriteLogLine("first");
    EXPECT_EQ(Log(), "<none>");
}

// The first line takes the error code when it is nonzero. Otherwise it takes the server's reply
// code, as 0 with 404 gives "Error code: 404". The second line is the reply line, empty when there
// is none.
TEST_F(InetLogTest, ErrorLinesTakeTheCodeOrElseTheServersReply)
{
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
        std::filesystem::remove(folder.file("vl.log"));
        last.replyCode = c.replyCode;
        last.replyLine = c.replyLine;
        LogInetError(log, c.code, last, {});
        EXPECT_EQ(Log(), c.expected) << c.code;
    }
}

TEST_F(InetLogTest, ErrorLinesNeverCarryAPassword)
{
    last.replyLine = "530 Login with ftp-pw, proxy-pw or typed-pw refused";
    // Each listed password is masked as *** wherever it occurs in the reply line.
    LogInetError(log, 67, last, {"ftp-pw", "proxy-pw", "typed-pw", ""});
    EXPECT_EQ(Log(), "Error code: 67\r\n530 Login with ***, *** or *** refused\r\n");
}

TEST_F(InetLogTest, AReasonFollowsOnALineOfItsOwnWithoutSecrets)
{
    last.replyLine = "HTTP/1.1 200 OK";
    last.errorText = "Recv failure for user:secret-pw";
    LogInetError(log, 56, last, {"secret-pw"});
    // The Reason line comes after the reply line and is masked the same way.
    EXPECT_EQ(Log(), "Error code: 56\r\nHTTP/1.1 200 OK\r\nReason: Recv failure for user:***\r\n");
}

}  // namespace
}  // namespace vellum
