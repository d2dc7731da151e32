// A server whose statuses alternate cannot keep the agent asking: each login is tried once,
// every request it sends is counted, the run ends with a failure status and the product starts.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "AgentFixture.h"
#include "model/Scramble.h"

namespace vellum::test {
namespace {

TEST_F(AgentE2eTest, AlternatingStatusesEndTheCheckAfterAFewRequests)
{
    struct Case {
        const char* cycle;
        std::size_t requests;
    } cases[] = {
        {"401/404", 3},
        {"401/407", 3},
        {"404/401/407", 4},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycle);
        TearDown();
        SetUp();
        // The odd server answers /cycle/<name>/<codes> with the codes in turn.
        const std::string name = "agentloop" + std::to_string(n++);
        TInfoFile& entry = client.InfoFiles.Item(0);
        entry.URL = "127.0.0.1/cycle/" + name;
        entry.FileName = c.cycle;
        entry.Port = servers.OddPort();
        entry.UserName = "user";
        entry.Password = ScrambleText("user-pw");
        client.ProxyUsername = "proxy";
        client.ProxyPassword = ScrambleText("proxy-pw");
        WriteClient();

        const auto start = std::chrono::steady_clock::now();
        const AgentRun run = RunAgent();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(servers.OddLog("/cycle/" + name + "/").size(), c.requests);
        EXPECT_NE(LogText().find("Request given up. The server answered "), std::string::npos) << LogText();
        EXPECT_EQ(ProductRuns(), Lines{Launched()});
    }
}

}  // namespace
}  // namespace vellum::test
