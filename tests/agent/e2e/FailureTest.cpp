// Failures never cost the user the product: a server that is down, a vl.inf that cannot be read
// and a refused update are reported, vl.exe ends with a failure status, and the product still
// starts with its parameters.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "AgentFixture.h"
#include "servers/ChildProcess.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;

std::string Launched() { return "nice=" + std::to_string(OwnNice()) + " " + kLaunchedArgs; }

TEST_F(AgentE2eTest, AServerThatIsDownStillStartsTheProduct)
{
    TvlServer server;
    MakeServer(server, "http:");
    Publish(server);
    client.InfoFiles.Item(0).Port = FreePort();
    WriteClient();

    const AgentRun run = RunAgent();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ProductRuns(), Lines{Launched()});
    ExpectNotUpdated();
}

TEST_F(AgentE2eTest, ARefusedSecurityCodeDownloadsNothingAndStillStartsTheProduct)
{
    TvlServer server;
    MakeServer(server, "http:");
    server.SecurityCode = "{00000000-0000-0000-0000-000000000000}";
    Publish(server);
    client.CheckSecurityCode = true;
    WriteClient();

    const AgentRun run = RunAgent({}, "Yes,Ok");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Requests("files/").empty()) << "nothing is downloaded";
    EXPECT_EQ(Requests("update_01.inf").size(), 1u);
    ExpectNotUpdated();
    EXPECT_TRUE(Questions().empty()) << "a refused update is not offered";
    EXPECT_NE(LogText().find("ecurity code"), std::string::npos) << LogText();
    EXPECT_EQ(ProductRuns(), Lines{Launched()});
}

// A vl.inf that cannot be read: the launch settings come from what was read before the error, or
// from the last run that read the file.
TEST_F(AgentE2eTest, AnUnreadableConfigurationStillStartsTheProduct)
{
    struct Case {
        const char* name;
        bool readBefore;  // a run with the intact file came first
        std::function<void(const std::string& vlInf)> damage;
    };
    const Case cases[] = {
        {"cut off at its end", false,
         [](const std::string& vlInf) {
             const std::string bytes = ReadFile(vlInf);
             WriteFile(vlInf, bytes.substr(0, bytes.size() - 2));
         }},
        {"not a configuration, after a run that read it", true,
         [](const std::string& vlInf) { WriteFile(vlInf, "not a configuration\n"); }},
        {"gone, after a run that read it", true, [](const std::string& vlInf) { fs::remove(vlInf); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TvlServer server;
        MakeServer(server, "http:");
        server.VersionNumber = "1.00";  // nothing new: the runs only check
        Publish(server);
        WriteClient();
        if (c.readBefore) {
            const AgentRun intact = RunAgent();
            EXPECT_EQ(intact.exitCode, 0) << intact.err;
        }
        c.damage(Dir() + "vl.inf");

        const AgentRun run = RunAgent();
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("vl.inf"), std::string::npos) << run.err;
        EXPECT_NE(LogText().find("vl.inf"), std::string::npos) << "the error is logged too\n" << LogText();
        const Lines runs = ProductRuns();
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.back(), Launched());
        EXPECT_EQ(runs.size(), c.readBefore ? 2u : 1u);
    }
}

}  // namespace
}  // namespace vellum::test
