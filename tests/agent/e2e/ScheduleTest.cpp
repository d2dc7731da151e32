// When vl.exe checks (a daily schedule, due or not, told by nginx's access log) and how it runs
// where there is no display at all (hidden mode, from cron or a timer).
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

#include "AgentFixture.h"
#include "platform/Settings.h"

namespace vellum::test {
namespace {

using namespace std::chrono_literals;

// The remembered moment of the last check, as the agent keeps it: UTC, ISO 8601.
std::string UtcMoment(std::chrono::minutes offset)
{
    const std::time_t moment = std::time(nullptr) + std::chrono::duration_cast<std::chrono::seconds>(offset).count();
    std::tm utc{};
    ::gmtime_r(&moment, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

TEST_F(AgentE2eTest, ADailyScheduleChecksOnlyWhenNoCheckRanSinceTheCheckTime)
{
    struct Case {
        const char* name;
        std::optional<std::chrono::minutes> lastCheck;  // remembered before the run; none: never checked
        bool due;
    };
    // The check time of day is an hour ago.
    const Case cases[] = {
        {"never checked", std::nullopt, true},
        {"last checked before the check time", -120min, true},
        {"checked since the check time", -30min, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TvlServer server;
        MakeServer(server, "http:");
        server.VersionNumber = "1.00";
        Publish(server);
        client.Schedule = TvlSchedule::schDay;
        client.CheckTime = TimeOfDayFromNow(-60min);
        WriteClient();
        if (c.lastCheck) {
            ASSERT_TRUE(platform::WriteSetting("SOFTWARE\\Agent Test Product\\Vellum\\update_01", "LastCheck",
                                               UtcMoment(*c.lastCheck)));
        }

        const AgentRun run = RunAgent();
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ProductRuns().size(), 1u);
        if (c.due) {
            EXPECT_EQ(Requests("update_01.inf", 1).size(), 1u);
        } else {
            // nginx writes its log line after the answer: give a late line time to show.
            EXPECT_TRUE(servers.HttpLog(HttpPath(), 1).empty()) << "no request reaches the server";
        }
    }
}

TEST_F(AgentE2eTest, ADueDailyCheckIsNotRepeatedByTheNextRun)
{
    TvlServer server;
    MakeServer(server, "http:");
    server.VersionNumber = "1.00";
    Publish(server);
    client.Schedule = TvlSchedule::schDay;
    client.CheckTime = TimeOfDayFromNow(-60min);
    WriteClient();

    EXPECT_EQ(RunAgent().exitCode, 0);
    EXPECT_EQ(RunAgent().exitCode, 0);
    EXPECT_EQ(servers.HttpLog(HttpPath(), 2).size(), 1u) << "the second run is not due";
    EXPECT_EQ(ProductRuns().size(), 2u);
    // --check checks whatever the schedule.
    EXPECT_EQ(RunAgent({"--check"}).exitCode, 0);
    EXPECT_EQ(Requests("update_01.inf", 2).size(), 2u);
}

TEST_F(AgentE2eTest, HiddenModeUpdatesWithoutADisplay)
{
    const ScopedEnv noDisplay("DISPLAY", nullptr);
    const ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    const ScopedEnv noPlatform("QT_QPA_PLATFORM", nullptr);
    TvlServer server;
    MakeServer(server, "http:");
    Publish(server);
    client.RunMode = TvlRunMode::rmHide;
    WriteClient();

    const AgentRun run = RunAgent();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectUpdated();
    EXPECT_TRUE(Questions().empty());
    EXPECT_EQ(ProductRuns(), Lines{"nice=" + std::to_string(OwnNice()) + " " + kLaunchedArgs});
    EXPECT_EQ(RunAgent().exitCode, 0);
    EXPECT_EQ(Requests("files/", 2).size(), 2u) << "the next run fetches nothing";
}

}  // namespace
}  // namespace vellum::test
