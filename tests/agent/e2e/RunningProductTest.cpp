// An update that comes while the product runs: the product is asked to close (SIGTERM after the
// question) before its files are replaced; a product that does not close stops the update with
// its files untouched. A program of the same name in another folder is never touched.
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
    EXPECT_EQ(ProductEvents(running), Lines{"term"}) << ::testing::PrintToString(Questions()) << "\n" << LogText();
    EXPECT_FALSE(Running(running));
    EXPECT_TRUE(ProductEvents(namesake).empty()) << "another folder's program of the same name";
    EXPECT_TRUE(Running(namesake));
    ExpectUpdated();
    const Lines runs = ProductRuns();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[2], "nice=" + std::to_string(OwnNice()) + " " + kLaunchedArgs);
}

TEST_F(AgentE2eTest, AProductThatIgnoresTheRequestToCloseStopsTheUpdate)
{
    const pid_t running = StartProduct({"--ignore-term"});
    TvlServer server;
    MakeServer(server, "http:");
    Publish(server);
    WriteClient();

    const AgentRun run = RunAgent({}, "Yes,Ok,Yes");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(ProductEvents(running).empty()) << "asked to close";
    for (const auto& event : ProductEvents(running))
        EXPECT_EQ(event, "term-ignored") << "never killed";
    EXPECT_TRUE(Running(running));
    ExpectNotUpdated();
    EXPECT_TRUE(AnyContains(Log(), "The update was stopped")) << LogText();
}

}  // namespace
}  // namespace vellum::test
