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
    EXPECT_TRUE(AnyContains(Questions(), "Application is still open.")) << ::testing::PrintToString(Questions());
    EXPECT_EQ(ProductEvents(running), Lines{"term"}) << LogText();
    EXPECT_FALSE(Running(running));
    EXPECT_TRUE(ProductEvents(namesake).empty()) << "another folder's program of the same name";
    EXPECT_TRUE(Running(namesake));
    ExpectUpdated();
    const Lines runs = ProductRuns();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[2], "nice=" + std::to_string(OwnNice()) + " " + kLaunchedArgs);
}

// The update stops and the product's files stay as they were when the user keeps the product
// open, or when the product ignores the request to close (waited for, never killed).
TEST_F(AgentE2eTest, AnUpdateStopsWhileTheProductStaysOpen)
{
    struct Case {
        const char* name;
        const char* productArg;
        const char* answers;  // the update, the restart, closing the product
        const char* event;    // what the product recorded after its start
        const char* logged;
        bool failure;  // a declined close is the user's choice; the exit status is not pinned for it
    };
    const Case cases[] = {
        {"closing declined", "--stay", "Yes,Ok,No", nullptr, "Closing of the application declined by user.", false},
        {"the request ignored", "--ignore-term", "Yes,Ok,Yes", "term-ignored", "The update was stopped", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const pid_t running = StartProduct({c.productArg});
        TvlServer server;
        MakeServer(server, "http:");
        Publish(server);
        WriteClient();

        const AgentRun run = RunAgent({}, c.answers);
        if (c.failure) {
            EXPECT_EQ(run.exitCode, 1);
        }
        const Lines events = ProductEvents(running);
        if (c.event) {
            EXPECT_FALSE(events.empty()) << "asked to close";
            for (const auto& event : events)
                EXPECT_EQ(event, c.event);
        } else {
            EXPECT_TRUE(events.empty());
        }
        EXPECT_TRUE(Running(running));
        ExpectNotUpdated();
        EXPECT_TRUE(AnyContains(Log(), c.logged)) << LogText();
    }
}

}  // namespace
}  // namespace vellum::test
