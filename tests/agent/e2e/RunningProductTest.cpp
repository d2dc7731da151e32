// An update that comes while the product runs: the product is asked to close (SIGTERM after the
// question) before its files are replaced, and started again after. A program of the same name in
// another folder is never touched. (A product that stays open: LaunchFirstTest.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AgentFixture.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;

bool AnyContains(const Lines& lines, const std::string& text)
{
    for (const auto& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

TEST_F(AgentE2eTest, ARunningProductIsClosedAfterTheQuestionThenUpdatedAndStarted)
{
    TempFolder elsewhere;
    const pid_t running = StartProduct({"--stay"});
    const pid_t namesake = StartProduct({"--stay"}, elsewhere.path().string());
    TvlServer server;
    MakeServer(server, "http:");
    Publish(server);
    WriteClient();

    const AgentRun run = RunAgent({}, "Yes,Ok,Yes");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(AnyContains(Questions(), "Application is still open.")) << ::testing::PrintToString(Questions());
    EXPECT_EQ(ProductEvents(running), Lines{"term"}) << LogText();
    EXPECT_FALSE(Running(running));
    EXPECT_TRUE(ProductEvents(namesake).empty()) << "another folder's program of the same name";
    EXPECT_TRUE(Running(namesake));
    ExpectUpdated();
    // The user's two copies, the one vl.exe started first, and the one started again after the update.
    const Lines runs = ProductRuns();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[3], "nice=" + std::to_string(OwnNice()) + " " + kLaunchedArgs);
}

}  // namespace
}  // namespace vellum::test
