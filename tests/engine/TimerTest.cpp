// The job's check timer (no view, no widget): the start-up tick, then the schedules with a clock the test sets.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/EngineRegistry.h"
#include "platform/SaveModelFile.h"
#include "platform/Settings.h"

namespace vellum::test {
namespace {

// 13 December 2026 is a Sunday.
Moment At(int dayOffset, int hour, int minute)
{
    // Builds a local time on the Sunday plus dayOffset days, plus 30 seconds, so each moment lies
    // inside its minute and not on its edge. For example, At(1, 2, 0) is Monday 02:00:30.
    return LocalMoment(2026, 12, 13 + dayOffset, std::chrono::hours(hour) + std::chrono::minutes(minute)) +
           std::chrono::seconds(30);
}

using std::chrono::milliseconds;

// Each test gets a new engine whose clock the test sets and whose checks are counted. Checks run
// against an empty temporary folder.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = std::make_unique<TtqVellum>();
        // The engine reads time only through this lambda, so setting now before a tick decides
        // what minute and day the job sees.
        engine->SetClock([this] { return now; });
        // Checks look into an empty folder: they start, log and end at once.
        engine->SetURLProtocol(TvlProtocol::pFILE);
        engine->SetURLPath(folder.path().string());
        // Every check that starts raises the counter, whether the timer or a direct request
        // started it.
        engine->OnCheck = [this](UpdateView*) { ++checks; };
    }
    // Resetting the engine here ends it before the temporary folder it was pointed at goes away.
    void TearDown() override { engine.reset(); }
    UpdateJob& Job() { return engine->Job(); }
    // One tick at the given time.
    int TickAt(Moment when)
    {
        now = when;
        const int before = checks;
        Job().OnCheckTimer();
        // The difference of the counter is the number of checks that this single tick started.
        return checks - before;
    }

    TempFolder folder;
    // Sunday 01:00:30: the time any tick sees before a test sets one.
    Moment now = At(0, 1, 0);
    std::unique_ptr<TtqVellum> engine;
    int checks = 0;
};

TEST_F(TimerTest, FirstTickComesAfterAQuarterSecond)
{
    EXPECT_TRUE(Job().Ticks().running);
    EXPECT_EQ(Job().Ticks().interval, milliseconds(250));
}

TEST_F(TimerTest, StartScheduleChecksOnceAfterTheDelay)
{
    engine->SetSchedule(TvlSchedule::schStart);
    engine->SetAutoCheckDelay(5000);
    // The first tick after construction is the start-up tick. It checks nothing and moves the
    // timer onto the 5000 ms auto-check delay.
    EXPECT_EQ(TickAt(At(0, 1, 0)), 0);  // start-up tick: housekeeping only
    EXPECT_EQ(Job().Ticks().interval, milliseconds(5000));
    EXPECT_TRUE(Job().Ticks().running);
    // The second tick checks once and then stops the timer, so the start schedule never checks
    // again on its own.
    EXPECT_EQ(TickAt(At(0, 1, 0)), 1);
    EXPECT_FALSE(Job().Ticks().running);
}

TEST_F(TimerTest, DailyScheduleChecksInTheMinuteOfTheCheckTime)
{
    engine->SetSchedule(TvlSchedule::schDay);
    engine->SetCheckTime("02:00");
    TickAt(At(0, 1, 0));
    // After the start-up tick, the daily schedule wakes every 60 s and compares the clock's minute
    // with the check time.
    EXPECT_EQ(Job().Ticks().interval, milliseconds(60000));
    struct Case {
        Moment when;
        int checks;
    };
    // 01:59:30 is before 02:00 and gives 0. 02:00:30 is inside the minute and gives 1. 02:01:30 is
    // the next minute and gives 0, so no second check happens. Monday 02:00:30 gives 1 again, and
    // Monday 14:00:30 gives 0.
    const Case cases[] = {{At(0, 1, 59), 0}, {At(0, 2, 0), 1}, {At(0, 2, 1), 0}, {At(1, 2, 0), 1}, {At(1, 14, 0), 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(TickAt(c.when), c.checks) << UtcText(c.when);
        // The daily timer keeps running whether or not a tick checked.
        EXPECT_TRUE(Job().Ticks().running);
    }
}

TEST_F(TimerTest, WeeklyScheduleChecksOnTheCheckDayOnly)
{
    engine->SetSchedule(TvlSchedule::schWeek);
    engine->SetCheckDay(TvlDay::Monday);
    engine->SetCheckTime("02:00");
    TickAt(At(0, 1, 0));
    EXPECT_EQ(TickAt(At(0, 2, 0)), 0);  // Sunday
    EXPECT_EQ(TickAt(At(1, 2, 0)), 1);  // Monday
    EXPECT_EQ(TickAt(At(1, 2, 1)), 0);
    EXPECT_EQ(TickAt(At(2, 2, 0)), 0);  // Tuesday
    // An offset of 8 is 21 December, the Monday one week after the first.
    EXPECT_EQ(TickAt(At(8, 2, 0)), 1);  // the next Monday
}

TEST_F(TimerTest, NoScheduleChecksOnlyWhenAsked)
{
    engine->SetSchedule(TvlSchedule::schNone);
    TickAt(At(0, 2, 0));
    // With no schedule, the start-up tick stops the timer for good.
    EXPECT_FALSE(Job().Ticks().running);
    // A direct request checks at once and does not depend on the timer.
    engine->CheckForUpdate(false);
    EXPECT_EQ(checks, 1);
}

TEST_F(TimerTest, InactiveComponentWaitsUntilActivated)
{
    engine->SetSchedule(TvlSchedule::schNone);
    engine->SetActive(false);
    TickAt(At(0, 1, 0));
    // While the component is inactive, ticks do nothing: the interval is still the 250 ms of the
    // start-up tick.
    EXPECT_EQ(Job().Ticks().interval, milliseconds(250));  // the start-up tick has not happened
    EXPECT_TRUE(Job().Ticks().running);
    engine->SetActive(true);  // runs the start-up tick at once
    // Activating runs the start-up tick, which sets the minute interval but leaves the timer
    // stopped because no schedule is set.
    EXPECT_EQ(Job().Ticks().interval, milliseconds(60000));
    EXPECT_FALSE(Job().Ticks().running);
}

TEST_F(TimerTest, StartUpTickAdoptsTheRegistryStateWithoutAnInstallation)
{
    engine->SetSchedule(TvlSchedule::schNone);
    // The component's own version matches the installed pair written below, while the registry
    // holds a newer checked pair. The start-up tick takes the checked pair as the component's
    // version.
    engine->SetVersionDate("2006-10-01 21:08:42");
    engine->SetVersionNumber("1.01.00");
    const std::string key = EngineRegistryKey(engine->HostTitle(), engine->URLFile());
    platform::WriteSetting(key, "InstallDate", "2006-10-01 21:08:42");
    platform::WriteSetting(key, "InstallVersion", "1.01.00");
    platform::WriteSetting(key, "CheckedDate", "2006-11-01 10:00:00");
    platform::WriteSetting(key, "CheckedVersion", "1.02.00");
    TickAt(At(0, 1, 0));
    EXPECT_EQ(engine->VersionNumber(), "1.02.00");
    EXPECT_EQ(engine->VersionDate(), "2006-11-01 10:00:00");
    // Deleting the settings file keeps these registry values from reaching later tests.
    std::filesystem::remove(platform::SettingsFilePath());
}

TEST_F(TimerTest, ACheckAskedForWhileOneRunsIsIgnored)
{
    engine->SetSchedule(TvlSchedule::schNone);
    TickAt(At(0, 1, 0));
    TvlServer server;
    server.Protocol = "file:";
    server.FilePath = folder.path().string() + "/";
    // The 300000-byte file makes the copy last long enough to call processEvents while the check
    // is still running.
    server.VersionNumber = "9.0";
    server.ServerFiles.Add().FileName = "big.bin";
    platform::SaveModelFile(folder.file("update_01.inf"), server);
    WriteFile(folder.path() / "big.bin", std::string(300000, 'x'));
    engine->SetShowMessages(0);
    engine->SetCloseEXE(false);
    // Refusing the updater launch keeps the check from starting another program after the copy.
    engine->OnLaunchUpdater = [](UpdateView*, bool& launch) { launch = false; };
    // While the copy shows its progress, the host asks for another check from its events.
    bool asked = false;
    EngineHost host;
    host.processEvents = [this, &asked] {
        // Only the first call asks for a second check; later progress events pass through.
        if (asked)
            return;
        asked = true;
        EXPECT_TRUE(Job().CheckInProgress());
        engine->CheckForUpdate(true);
    };
    engine->SetHost(host);
    engine->CheckForUpdate(false);
    EXPECT_TRUE(asked);
    // The nested request did not start a second check.
    EXPECT_EQ(checks, 1);
    // The check is over by the time CheckForUpdate returns.
    EXPECT_FALSE(Job().CheckInProgress());
}

}  // namespace
}  // namespace vellum::test
