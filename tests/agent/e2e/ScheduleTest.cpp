// When vl.exe checks (a daily schedule, due or not, told by nginx's access log) and how it runs
// where there is no display at all.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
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

// The key of the settings store under which the agent keeps `name`: the section of
// registry.ini that holds it.
std::string KeyHolding(const std::string& name)
{
    std::ifstream in(platform::SettingsFilePath());
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            section = line.substr(1, line.size() - 2);
        else if (line.rfind(name + "=", 0) == 0)
            return section;
    }
    return {};
}

// The check time of day is an hour ago. The first run has never checked, so it is due; before
// the second run, the moment of the last check is moved (or left as the first run wrote it).
TEST_F(AgentE2eTest, ADailyScheduleChecksOnlyWhenNoCheckRanSinceTheCheckTime)
{
    struct Case {
        const char* name;
        std::optional<std::chrono::minutes> lastCheck;  // from now; none: as the first run left it
        bool due;
    };
    const Case cases[] = {
        {"checked by the first run", std::nullopt, false},
        {"last checked before the check time", -120min, true},
        {"last checked since the check time", -30min, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TvlServer server;
        MakeServer(server, "http:");
        server.VersionNumber = "1.00";  // nothing new: the runs only check
        Publish(server);
        client.Schedule = TvlSchedule::schDay;
        client.CheckTime = TimeOfDayFromNow(-60min);
        WriteClient();

        EXPECT_EQ(RunAgent().exitCode, 0);
        EXPECT_EQ(Requests("update_01.inf", 1).size(), 1u) << "never checked: due";
        if (c.lastCheck) {
            const std::string key = KeyHolding("LastCheck");
            ASSERT_FALSE(key.empty()) << "the first run remembers its check";
            ASSERT_TRUE(platform::WriteSetting(key, "LastCheck", UtcMoment(*c.lastCheck)));
        }

        const AgentRun second = RunAgent();
        EXPECT_EQ(second.exitCode, 0) << second.err;
        EXPECT_EQ(ProductRuns().size(), 2u);
        // Waits up to two seconds for a second request: nginx logs a request after answering it.
        EXPECT_EQ(Requests("update_01.inf", 2).size(), c.due ? 2u : 1u);
        if (!c.due) {
            EXPECT_EQ(RunAgent({"--check"}).exitCode, 0);
            EXPECT_EQ(Requests("update_01.inf", 2).size(), 2u) << "--check checks whatever the schedule";
        }
    }
}

// From cron or a timer there is no display: no run mode needs one. Hidden and silent runs ask
// nothing and update; a normal run's question gets its default answer (No, on stderr), so nothing
// is installed without the user's consent. The product starts either way.
TEST_F(AgentE2eTest, RunsWithoutADisplay)
{
    const ScopedEnv noDisplay("DISPLAY", nullptr);
    const ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    const ScopedEnv noPlatform("QT_QPA_PLATFORM", nullptr);
    struct Case {
        const char* name;
        TvlRunMode mode;
        bool updates;
    };
    const Case cases[] = {
        {"hidden", TvlRunMode::rmHide, true},
        {"silent", TvlRunMode::rmSilent, true},
        {"normal", TvlRunMode::rmNormal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TvlServer server;
        MakeServer(server, "http:");
        Publish(server);
        client.RunMode = c.mode;
        WriteClient();

        const AgentRun run = RunAgent({}, std::nullopt);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ProductRuns(), Lines{"nice=" + std::to_string(OwnNice()) + " " + kLaunchedArgs});
        if (c.updates) {
            ExpectUpdated();
            EXPECT_EQ(RunAgent({}, std::nullopt).exitCode, 0);
            EXPECT_EQ(Requests("files/", 2).size(), 2u) << "the next run fetches nothing";
        } else {
            ExpectNotUpdated();
            EXPECT_NE(run.err.find("A newer version of this software was released."), std::string::npos) << run.err;
            EXPECT_TRUE(Requests("files/").empty());
        }
    }
}

}  // namespace
}  // namespace vellum::test
