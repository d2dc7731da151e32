// A busy server's Retry-After reaches the caller in the transfer result: in seconds or as a date,
// with the reply code, and nothing is written.
#include "InetFixture.h"

namespace vellum::test {
namespace {

class InetRetryAfterTest : public InetTest {};

TEST_F(InetRetryAfterTest, BusyServerTellsWhenToComeBack)
{
    struct Case {
        std::string path;
        long code;
        std::int64_t least, most;  // the wait, allowing for the clock moving on (dates)
    } cases[] = {
        {"/busy/503/120", 503, 120, 120},
        {"/busy/429/0", 429, 0, 0},
        {"/busy/429/99999999999999999999999", 429, INT64_MAX, INT64_MAX},
        {"/busydate/503/3600", 503, 3597, 3600},
        {"/busydate/429/-600", 429, 0, 0},  // a date already past: no wait
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Settings().port = Servers().OddPort();
        const TransferResult result = Download(Servers().OddUrl() + c.path, Target());
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(TargetExists());
        EXPECT_EQ(result.replyCode, c.code);
        ASSERT_TRUE(result.retryAfterSeconds.has_value());
        EXPECT_GE(*result.retryAfterSeconds, c.least);
        EXPECT_LE(*result.retryAfterSeconds, c.most);
    }
}

TEST_F(InetRetryAfterTest, NoWaitWithoutAReadableHeader)
{
    // nginx's 404 has no Retry-After.
    Settings().port = Servers().HttpPort();
    const TransferResult missing = Download(Servers().HttpUrl() + "/no-such-file", Target());
    EXPECT_EQ(missing.replyCode, 404);
    EXPECT_FALSE(missing.retryAfterSeconds.has_value());
}

}  // namespace
}  // namespace vellum::test
