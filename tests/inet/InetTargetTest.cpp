// The target file: of the expected size or none, never longer than allowed, created fresh and
// never through a link, and gone when the transfer fails.
#include "InetFixture.h"
#include "utils/UtilsCopy.h"

#include <sys/stat.h>

namespace vellum::test {
namespace {

namespace fs = std::filesystem;

class InetTargetTest : public InetTest {
protected:
    void ClearLog() { fs::remove(LogPath()); }
};

TEST_F(InetTargetTest, AFileOfAnotherSizeThanExpectedFails)
{
    Servers().PutFile("size/100.bin", PatternBytes(100));
    Servers().PutFtpFile("size/100.bin", PatternBytes(100));
    struct Case {
        const char* what;
        bool ftp;
        std::int32_t expected;
        std::string reason;   // the first log line; none when it succeeds
        std::uint64_t written;  // the bytes taken before it ended
    } cases[] = {
        {"HTTP, the expected size", false, 100, "", 100},
        {"HTTP, shorter", false, 5000, "Wrong file size: expected 5000 bytes, received 100 bytes.", 100},
        {"HTTP, longer", false, 60, "Wrong file size: expected 60 bytes, received more than 60 bytes.", 61},
        {"FTP, the expected size", true, 100, "", 100},
        {"FTP, shorter", true, 5000, "Wrong file size: expected 5000 bytes, received 100 bytes.", 100},
        {"FTP, longer", true, 60, "Wrong file size: expected 60 bytes, received more than 60 bytes.", 61},
    };
    for (const auto& c : cases) {
        ClearLog();
        passes.clear();
        Settings().expectedSize = c.expected;
        Settings().userName = c.ftp ? TestServers::kFtpUser : "";
        Settings().password = c.ftp ? TestServers::kFtpPassword : "";
        const bool ok = c.ftp ? Fetch(Servers().FtpUrl() + "/size/100.bin", Servers().FtpPort())
                              : Fetch(Servers().HttpUrl() + "/size/100.bin", Servers().HttpPort());
        EXPECT_EQ(ok, c.reason.empty()) << c.what;
        ASSERT_FALSE(passes.empty()) << c.what;
        EXPECT_EQ(passes.back().done, c.written) << c.what;
        if (ok) {
            EXPECT_EQ(TargetBytes(), PatternBytes(100));
            EXPECT_EQ(LogLines(), std::vector<std::string>{}) << c.what;
        } else {
            EXPECT_FALSE(TargetExists()) << c.what;
            auto log = LogLines();
            ASSERT_GE(log.size(), 2u) << c.what;
            EXPECT_EQ(log[0], c.reason);
            EXPECT_EQ(log[1], "INet download terminated due to error.");
        }
    }
}

TEST_F(InetTargetTest, AnEndlessBodyStopsOneByteAfterTheLimit)
{
    struct Case {
        std::int32_t expected;
        std::uint64_t limit;
        std::string reason;
        std::uint64_t written;
    } cases[] = {
        {30000, 0, "Wrong file size: expected 30000 bytes, received more than 30000 bytes.", 30001},
        // The server information file: no expected size, the limit of its kind.
        {0, kServerInfoSizeLimit, "File too large: more than 16777216 bytes received.", kServerInfoSizeLimit + 1},
    };
    for (const auto& c : cases) {
        ClearLog();
        passes.clear();
        Settings().expectedSize = c.expected;
        Settings().sizeLimit = c.limit;
        EXPECT_FALSE(Fetch(Servers().OddUrl() + "/endless", Servers().OddPort())) << c.reason;
        ASSERT_FALSE(passes.empty());
        EXPECT_EQ(passes.back().done, c.written);
        EXPECT_FALSE(TargetExists());
        // Without an expected size, after the lines about the size the server did not give.
        auto log = LogLines();
        const std::size_t at = c.expected != 0 ? 0 : 3;
        ASSERT_GE(log.size(), at + 2);
        EXPECT_EQ(log[at], c.reason);
        EXPECT_EQ(log[at + 1], "INet download terminated due to error.");
    }
}

TEST_F(InetTargetTest, AFailedTransferLeavesNoTargetFile)
{
    // A leftover of an earlier run goes too: what stays at the target is always a whole download.
    WriteFile(Target(), "left over");
    EXPECT_FALSE(Fetch(Servers().HttpUrl() + "/missing/leftover.inf", Servers().HttpPort()));
    EXPECT_FALSE(TargetExists());

    // An error raised while writing: the partial file goes with it.
    Servers().PutFile("large-for-a-full-disk.bin", PatternBytes(200000));
    Settings().port = Servers().HttpPort();
    EXPECT_THROW(Download(Servers().HttpUrl() + "/large-for-a-full-disk.bin", Target(),
                          [](std::uint64_t done, std::uint64_t) {
                              if (done > 20000)
                                  throw IoError("disk full");
                          }),
                 IoError);
    EXPECT_FALSE(TargetExists());
}

TEST_F(InetTargetTest, ALinkPlantedAtTheTargetIsReplacedNotFollowed)
{
    TempFolder outside;
    const std::string victim = outside.file("authorized_keys");
    WriteFile(victim, "mine");
    fs::create_symlink(victim, Target());
    Servers().PutFile("planted.inf", "server bytes");
    EXPECT_TRUE(Fetch(Servers().HttpUrl() + "/planted.inf", Servers().HttpPort()));
    EXPECT_EQ(ReadFile(victim), "mine");
    EXPECT_FALSE(fs::is_symlink(Target()));
    EXPECT_EQ(TargetBytes(), "server bytes");
}

// A target path that holds something other than a file or a link (here a FIFO; a device such as
// /dev/null alike) is refused and left as it is, whether the transfer gets as far as the body
// or fails before it.
TEST_F(InetTargetTest, WhatIsNeitherAFileNorALinkAtTheTargetIsRefusedAndKept)
{
    Servers().PutFile("fifo.inf", "server bytes");
    ASSERT_EQ(::mkfifo(Target().c_str(), 0600), 0);
    EXPECT_THROW(Fetch(Servers().HttpUrl() + "/fifo.inf", Servers().HttpPort()), IoError);
    EXPECT_TRUE(fs::is_fifo(Target()));
    EXPECT_FALSE(Fetch(Servers().HttpUrl() + "/missing.inf", Servers().HttpPort()));
    EXPECT_TRUE(fs::is_fifo(Target()));
}

TEST_F(InetTargetTest, ABackslashInTheFileNameNamesASubFolder)
{
    Servers().PutFile("pub/subdir/filename.exe", "in the sub-folder");
    Servers().PutFtpFile("pub/subdir/filename.exe", "in the FTP sub-folder");
    EXPECT_TRUE(Fetch(Servers().HttpUrl() + "/pub/subdir\\filename.exe", Servers().HttpPort()));
    EXPECT_EQ(TargetBytes(), "in the sub-folder");
    Settings().userName = TestServers::kFtpUser;
    Settings().password = TestServers::kFtpPassword;
    EXPECT_TRUE(Fetch(Servers().FtpUrl() + "/pub/subdir\\filename.exe", Servers().FtpPort()));
    EXPECT_EQ(TargetBytes(), "in the FTP sub-folder");
}

}  // namespace
}  // namespace vellum::test
