// The connections of an update over the network: the server information file and every file of
// the update from one server go over a few connections (one, and those of the files sent ahead of
// their turn), unless Keep Connection is off.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "EngineFixture.h"
#include "servers/TestServers.h"

namespace vellum::test {
namespace {

using Outcome = UpdateJob::CheckOutcome;

class ConnectionsTest : public EngineTest {};

TEST_F(ConnectionsTest, AnUpdateFetchesEveryFileOverAFewConnectionsWhenKept)
{
    constexpr int kFiles = 12;
    struct Case {
        const char* what;
        TvlInternetOptions options;
        std::size_t fewest, most;
    } cases[] = {
        // The four requests the session sends ahead at most, one of them on the connection of
        // the server information file: never a connection per file.
        {"kept", static_cast<TvlInternetOptions>(Bit(TvlInternetOption::ioKeepConnection)), 1, 4},
        {"not kept", 0, kFiles + 1, kFiles + 1},
    };
    TestServers& servers = SharedServers();
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = "conn" + std::to_string(++round) + "/";
        std::vector<ServerFileSpec> files;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "f" + std::to_string(i) + ".bin";
            files.emplace_back(name, "bytes of " + name, i % 3 == 1 ? "sub" : "");
            servers.PutFile(folder + "files/" + name, files.back().content);
        }
        WriteServer("1.02.00", files, TvlUpgradeMethod::umSelfUpgrade, false, [&](TvlServer& server) {
            server.Protocol = "http:";
            server.FilePath = "127.0.0.1/" + folder + "files/";
            server.Port = servers.HttpPort();
        });
        servers.PutFile(folder + "update_01.inf", ReadFile(serverDir.path() / "update_01.inf"));
        engine->SetRunMode(TvlRunMode::rmSilent);
        engine->SetInternetOptions(c.options);
        engine->SetURLProtocol(TvlProtocol::pHTTP);
        engine->SetPort(servers.HttpPort());
        engine->SetURLPath("127.0.0.1/" + folder);
        engine->SetURLFile("update_01.inf");
        engine->SetVersionNumber("1.01.00");
        launchAsked = false;
        engine->CheckForUpdate(false);
        EXPECT_EQ(Job().LastCheck().outcome, Outcome::NotInstalled);  // the hand-over is vetoed
        EXPECT_TRUE(launchAsked);

        const auto requests = servers.HttpLog("/" + folder, kFiles + 1);
        ASSERT_EQ(requests.size(), static_cast<std::size_t>(kFiles + 1));  // each file asked for once
        std::set<std::string> connections;
        for (const std::string& line : requests)
            connections.insert(line.substr(line.rfind(" conn=")));
        EXPECT_GE(connections.size(), c.fewest);
        EXPECT_LE(connections.size(), c.most);
    }
}

}  // namespace
}  // namespace vellum::test
