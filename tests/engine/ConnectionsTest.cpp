// The connections of an update over the network: the server information file and every file of
// the update from one server go over one connection, unless Keep Connection is off.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "EngineFixture.h"
#include "servers/TestServers.h"

namespace vellum::test {
namespace {

using Outcome = UpdateJob::CheckOutcome;

class ConnectionsTest : public EngineTest {};

TEST_F(ConnectionsTest, AnUpdateFetchesEveryFileOverOneConnectionWhenKept)
{
    struct Case {
        const char* what;
        TvlInternetOptions options;
        std::size_t connections;
    } cases[] = {
        {"kept", static_cast<TvlInternetOptions>(Bit(TvlInternetOption::ioKeepConnection)), 1},
        {"not kept", 0, 4},
    };
    TestServers& servers = SharedServers();
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = "conn" + std::to_string(++round) + "/";
        WriteServer("1.02.00", {{"a.bin", "first"}, {"b.bin", "second", "sub"}, {"c.bin", "third"}},
                    TvlUpgradeMethod::umSelfUpgrade, false, [&](TvlServer& server) {
                        server.Protocol = "http:";
                        server.FilePath = "127.0.0.1/" + folder + "files/";
                        server.Port = servers.HttpPort();
                    });
        servers.PutFile(folder + "update_01.inf", ReadFile(serverDir.path() / "update_01.inf"));
        servers.PutFile(folder + "files/a.bin", "first");
        servers.PutFile(folder + "files/b.bin", "second");
        servers.PutFile(folder + "files/c.bin", "third");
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

        const auto requests = servers.HttpLog("/" + folder, 4);
        ASSERT_EQ(requests.size(), 4u);
        std::set<std::string> connections;
        for (const std::string& line : requests)
            connections.insert(line.substr(line.rfind(" conn=")));
        EXPECT_EQ(connections.size(), c.connections);
    }
}

}  // namespace
}  // namespace vellum::test
