// Files of this computer (the file protocol): the server information file and the update's files
// are held to the same sizes as downloads, and only a server information file read from a
// folder may name them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "EngineFixture.h"
#include "utils/Utils.h"
#include "servers/TestServers.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;
using Outcome = UpdateJob::CheckOutcome;

class LocalFilesTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        engine->SetRunMode(TvlRunMode::rmSilent);
        engine->SetLogFile(true);
    }
    bool LogHas(const std::string& line)
    {
        const auto lines = LogLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// A server information file of 64 MiB (its own bytes, then zeros) is refused, not read.
TEST_F(LocalFilesTest, AServerInformationFileOverItsLimitIsRefused)
{
    UseFileProtocol();
    WriteServer("1.00.00", {});
    fs::resize_file(serverDir.path() / "update_01.inf", 64u << 20);
    engine->CheckForUpdate(false);
    EXPECT_EQ(Job().LastCheck().outcome, Outcome::Failed);
    EXPECT_TRUE(LogHas("File too large: more than 16777216 bytes received.")) << ::testing::PrintToString(LogLines());
    EXPECT_FALSE(fs::exists(GetTempDir() + "update_01.inf"));
}

// An update file is held to its FileSize while it is copied, as a download is: a file of 64 MiB
// where the entry gives 14 bytes is not copied whole.
TEST_F(LocalFilesTest, AnUpdateFileLongerThanItsEntryIsRefused)
{
    UseFileProtocol();
    WriteServer("1.02.00", {{"app.bin", "fourteen bytes"}});
    fs::resize_file(filesDir.path() / "app.bin", 64u << 20);
    engine->CheckForUpdate(false);
    EXPECT_TRUE(LogHas("Wrong file size: expected 14 bytes, received more than 14 bytes."))
        << ::testing::PrintToString(LogLines());
    EXPECT_FALSE(fs::exists(GetTempDir() + "app.bin"));
    EXPECT_FALSE(fs::exists(InfoPath()));
    EXPECT_FALSE(launchAsked);
}

// Served over HTTP, a server information file with Protocol 'file:' would copy any file the user
// can read into the update.
TEST_F(LocalFilesTest, ServerInformationFromTheNetworkMayNotNameLocalFiles)
{
    TestServers& servers = SharedServers();
    WriteServer("1.02.00", {{"secret.key", "private key"}});
    servers.PutFile("localfiles/update_01.inf", ReadFile((serverDir.path() / "update_01.inf").string()));
    engine->SetURLProtocol(TvlProtocol::pHTTP);
    engine->SetPort(servers.HttpPort());
    engine->SetURLPath("127.0.0.1/localfiles/");
    engine->SetURLFile("update_01.inf");
    engine->SetVersionNumber("1.01.00");
    engine->CheckForUpdate(false);
    EXPECT_EQ(Job().LastCheck().outcome, Outcome::Refused);
    EXPECT_TRUE(LogHas("Update refused. Server information fetched over the network may not name files of this "
                       "computer (Protocol file:)."))
        << ::testing::PrintToString(LogLines());
    EXPECT_FALSE(fs::exists(GetTempDir() + "secret.key"));
    EXPECT_FALSE(fs::exists(InfoPath()));
    EXPECT_FALSE(launchAsked);
}

}  // namespace
}  // namespace vellum::test
