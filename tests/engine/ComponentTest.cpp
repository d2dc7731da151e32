/*
 * Exercises the update component's defaults, setters, update check and registry state through the
 * EngineTest fixture's engine, prompter and file-protocol server directory. Tests set properties
 * on the engine, run CheckForUpdate, and then inspect prompts, log lines, handler calls or stored
 * settings. RegistryStateTest pins the build's version date and number before each test, so that
 * stored install records can be compared against the running build. Registry keys come from
 * EngineRegistryKey, which is built from the host title and the update file name.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/EngineRegistry.h"
#include "platform/Settings.h"
#include "support/ScopedEnv.h"

namespace vellum::test {
namespace {

using ComponentTest = EngineTest;

TEST_F(ComponentTest, InitialValues)
{
    // A standalone instance rather than the fixture's engine, so the expected values are the
    // constructor's and not whatever the fixture configures.
    TtqVellum fresh;
    EXPECT_TRUE(fresh.Active());
    EXPECT_EQ(fresh.AutoCheckDelay(), 2000);
    EXPECT_EQ(fresh.URLProtocol(), TvlProtocol::pHTTP);
    EXPECT_EQ(fresh.ProtocolPrefix(), "http://");
    EXPECT_EQ(fresh.Port(), 80);
    EXPECT_EQ(fresh.URLFile(), "update_01.inf");
    EXPECT_EQ(fresh.VersionNumber(), "1.00.00");
    EXPECT_EQ(fresh.CheckTimeValue(), (TimeOfDay{2, 0, 0}));
    EXPECT_EQ(fresh.Schedule(), TvlSchedule::schStart);
    // ShowMessages is a bit mask; a check not requested by the user later clears 0x20 and leaves
    // the other bits alone.
    EXPECT_EQ(fresh.ShowMessages(), 0x01 | 0x02 | 0x20 | 0x40);
    EXPECT_EQ(fresh.CacheOptions(), 0x01 | 0x08);
    EXPECT_EQ(fresh.InternetOptions(), 0x10);
    EXPECT_EQ(fresh.MsgStrs().size(), 35u);
    ASSERT_FALSE(fresh.URLPath().empty());
    EXPECT_EQ(fresh.URLPath().back(), '/');
}

TEST_F(ComponentTest, AutoCheckDelayHasAFloorOfOneSecond)
{
    // Delays below 1000 are raised to 1000; for example, 500 and 999 both store 1000, while 5000
    // is kept.
    for (auto [given, stored] : {std::pair{500, 1000}, {1000, 1000}, {999, 1000}, {5000, 5000}}) {
        engine->SetAutoCheckDelay(given);
        EXPECT_EQ(engine->AutoCheckDelay(), stored) << given;
    }
}

TEST_F(ComponentTest, ProtocolSetsPrefixAndPort)
{
    struct Case {
        TvlProtocol protocol;
        const char* prefix;
        int port;
    };
    for (const Case& c : {Case{TvlProtocol::pHTTPS, "https://", 443}, Case{TvlProtocol::pFTP, "ftp://", 21},
                          Case{TvlProtocol::pFILE, "file://", 0}, Case{TvlProtocol::pHTTP, "http://", 80}}) {
        // The port is set to 8123 before each protocol change to show that choosing a protocol
        // overwrites an earlier port with that protocol's default (0 for file).
        engine->SetPort(8123);
        engine->SetURLProtocol(c.protocol);
        EXPECT_EQ(engine->ProtocolPrefix(), c.prefix);
        EXPECT_EQ(engine->Port(), c.port);
    }
    engine->SetURLProtocol(TvlProtocol::pFTP);
    engine->SetPort(2121);  // a port set afterwards stays
    EXPECT_EQ(engine->Port(), 2121);
}

TEST_F(ComponentTest, URLPathEndsWithASeparator)
{
    // An empty path stays empty instead of becoming a lone separator.
    for (auto [given, stored] : {std::pair<std::string, std::string>{"host/updates", "host/updates/"},
                                 {"host/updates/", "host/updates/"},
                                 {"", ""},
                                 {"/srv/updates", "/srv/updates/"}}) {
        engine->SetURLPath(given);
        EXPECT_EQ(engine->URLPath(), stored) << given;
    }
}

TEST_F(ComponentTest, CheckTimeFallsBackToTwoInTheMorning)
{
    // The locale is forced to C so the long time format is predictable; CheckTime appends the
    // local zone abbreviation, which is read here.
    const ScopedEnv locale("LC_ALL", "C.UTF-8");
    const std::string zone = LocalCalendar(Now()).tm_zone;
    struct Case {
        const char* given;
        TimeOfDay parsed;
        const char* stored;  // the C locale's long time format, before the zone
    };
    // Unparseable or out-of-range input such as 25:99, "" or "noon" falls back to 02:00:00.
    // "3:30:00 PM" becomes 15:30:00, and a trailing UTC is accepted but the stored text still
    // carries the local zone.
    for (const Case& c : {Case{"14:05", {14, 5, 0}, "14:05:00"}, Case{"3:30:00 PM", {15, 30, 0}, "15:30:00"},
                          Case{"25:99", {2, 0, 0}, "02:00:00"}, Case{"", {2, 0, 0}, "02:00:00"},
                          Case{"noon", {2, 0, 0}, "02:00:00"}, Case{"14:05:09 UTC", {14, 5, 9}, "14:05:09"}}) {
        engine->SetCheckTime(c.given);
        EXPECT_EQ(engine->CheckTimeValue(), c.parsed) << c.given;
        EXPECT_EQ(engine->CheckTime(), c.stored + (" " + zone)) << c.given;
    }
}

TEST_F(ComponentTest, EmptyVersionDateBecomesTheCurrentTime)
{
    // A fixed clock makes the time that fills an empty version date known, formatted as
    // year-month-day hours:minutes:seconds.
    engine->SetClock([] {
        return LocalMoment(2007, 3, 3, std::chrono::hours(14) + std::chrono::minutes(5)) + std::chrono::seconds(9);
    });
    engine->SetVersionDate("");
    EXPECT_EQ(engine->VersionDate(), "2007-03-03 14:05:09");
    engine->SetVersionDate("2006-10-01 21:08:42");
    EXPECT_EQ(engine->VersionDate(), "2006-10-01 21:08:42");
}

TEST_F(ComponentTest, TheCheckLogsTheTimeOfTheComponentsClock)
{
    const ScopedEnv locale("LC_ALL", "C.UTF-8");
    const Moment moment =
        LocalMoment(2007, 3, 3, std::chrono::hours(14) + std::chrono::minutes(5)) + std::chrono::seconds(9);
    engine->SetClock([moment] { return moment; });
    UseFileProtocol();
    // The server offers the engine's own version, so the check runs to completion without finding
    // an update.
    WriteServer("1.01.00", {});  // no update
    engine->CheckForUpdate(false);
    // The log stamp uses a day without a leading zero, an abbreviated month, the year, the time
    // and the zone; the first and third log lines carry it.
    const std::string stamp = "3 Mar 2007 14:05:09 " + std::string(LocalCalendar(moment).tm_zone);
    const auto lines = LogLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Update check started at: " + stamp);
    EXPECT_EQ(lines[2], "Check for update at: " + stamp);
}

TEST_F(ComponentTest, CheckForUpdateSetsOrClearsTheNoUpdateMessageOnly)
{
    UseFileProtocol();
    WriteServer("1.01.00", {});  // same version: no update
    engine->CheckForUpdate(true);
    EXPECT_EQ(engine->ShowMessages(), 0x01 | 0x02 | 0x20 | 0x40);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, "A newer version of this software was not found.");
    EXPECT_EQ(prompter.asked[0].title, "Vellum");

    engine->CheckForUpdate(false);
    // Because the check was not requested by the user, bit 0x20 is cleared and the not-found
    // prompt is not shown again.
    EXPECT_EQ(engine->ShowMessages(), 0x01 | 0x02 | 0x40);
    EXPECT_EQ(prompter.asked.size(), 1u);  // no second message
}

// Only the check the user asked for may look past a release's rollout share: the job sees it in
// the settings of that check, and no later (scheduled) check inherits it.
TEST_F(ComponentTest, OnlyTheCheckTheUserAskedForIsMarkedSo)
{
    UseFileProtocol();
    WriteServer("1.01.00", {});
    std::vector<bool> asked;
    // Records askedByUser as the job sees it during each check; only the second argument of
    // CheckForUpdate sets it, and afterwards it reads false again.
    engine->OnCheck = [&](UpdateView*) { asked.push_back(engine->Settings().askedByUser); };
    engine->CheckForUpdate(false);
    engine->CheckForUpdate(true, true);
    engine->CheckForUpdate(true);
    EXPECT_EQ(asked, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(engine->Settings().askedByUser);
}

// Two components of one program ask their own users: each through the prompter it was handed.
TEST_F(ComponentTest, EachComponentAsksThroughThePrompterItWasHanded)
{
    UseFileProtocol();
    WriteServer("1.01.00", {});  // same version: no update
    // A second component with its own prompter reads the same server directory; its caption string
    // becomes the title of its prompt.
    ScriptedPrompter otherUser;
    TtqVellum other;
    other.SetPrompter(otherUser);
    other.SetSchedule(TvlSchedule::schNone);
    other.SetURLProtocol(TvlProtocol::pFILE);
    other.SetURLPath(serverDir.path().string());
    other.SetVersionNumber("1.01.00");
    other.MsgStrs()[msgCaption] = "Other";

    other.CheckForUpdate(true);
    engine->CheckForUpdate(true);
    ASSERT_EQ(otherUser.asked.size(), 1u);
    EXPECT_EQ(otherUser.asked[0].title, "Other");
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].title, "Vellum");
}

TEST_F(ComponentTest, InactiveComponentDoesNotCheck)
{
    int checks = 0;
    engine->OnCheck = [&](UpdateView*) { ++checks; };
    // When the component is inactive, CheckForUpdate neither reaches OnCheck nor prompts the user.
    engine->SetActive(false);
    engine->CheckForUpdate(true);
    EXPECT_EQ(checks, 0);
    EXPECT_TRUE(prompter.asked.empty());
}

TEST(EngineRegistryKeyTest, TitleBeforeTheDashAndFileBeforeTheDot)
{
    struct Case {
        const char* title;
        const char* file;
        const char* key;
    };
    // The title is cut at its first dash, with the spaces around the dash trimmed, and is kept
    // whole with its spaces when it has no dash; the file name is cut at its first dot.
    const Case cases[] = {
        {"Acme Editor - Document1", "update_01.inf", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme Editor\\Vellum\\update_01"},
        {"Vellum", "update_01.inf", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vellum\\Vellum\\update_01"},
        {" Spaced ", "a.b.c", "HKEY_LOCAL_MACHINE\\SOFTWARE\\ Spaced \\Vellum\\a"},
        {"X-Y-Z", "noext", "HKEY_LOCAL_MACHINE\\SOFTWARE\\X\\Vellum\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EngineRegistryKey(c.title, c.file), c.key) << c.title;
}

class RegistryStateTest : public EngineTest {
protected:
    // Built from the engine's current host title and URL file, so it names the key the engine
    // itself reads and writes.
    std::string Key() { return EngineRegistryKey(engine->HostTitle(), engine->URLFile()); }
    // Writes an install record plus a checked record of 1.02.00 that the engine may adopt as its
    // version.
    void Store(const std::string& installDate, const std::string& installVersion)
    {
        platform::WriteSetting(Key(), "InstallDate", installDate);
        platform::WriteSetting(Key(), "InstallVersion", installVersion);
        platform::WriteSetting(Key(), "CheckedDate", "2006-11-01 10:00:00");
        platform::WriteSetting(Key(), "CheckedVersion", "1.02.00");
    }
    void SetUp() override
    {
        EngineTest::SetUp();
        engine->SetVersionDate("2006-10-01 21:08:42");
        engine->SetVersionNumber("1.01.00");
    }
};

TEST_F(RegistryStateTest, AdoptsTheRecordedVersionOnlyForTheBuildThatWroteIt)
{
    struct Case {
        const char* installDate;
        const char* installVersion;
        bool adopted;
    };
    // The checked version and date replace the engine's own only when both InstallDate and
    // InstallVersion match the running build.
    for (const Case& c : {Case{"2006-10-01 21:08:42", "1.01.00", true}, Case{"2006-10-01 21:08:42", "1.00.00", false},
                          Case{"2006-09-01 00:00:00", "1.01.00", false}}) {
        // Reset on every iteration because an adopted case changes the engine's version number and
        // date.
        engine->SetVersionDate("2006-10-01 21:08:42");
        engine->SetVersionNumber("1.01.00");
        Store(c.installDate, c.installVersion);
        ReadRegistryState(*engine);
        EXPECT_EQ(engine->VersionNumber(), c.adopted ? "1.02.00" : "1.01.00") << c.installVersion;
        EXPECT_EQ(engine->VersionDate(), c.adopted ? "2006-11-01 10:00:00" : "2006-10-01 21:08:42");
    }
}

TEST_F(RegistryStateTest, NothingIsReadWithoutUseRegistry)
{
    Store("2006-10-01 21:08:42", "1.01.00");
    engine->SetUseRegistry(false);
    ReadRegistryState(*engine);
    EXPECT_EQ(engine->VersionNumber(), "1.01.00");
}

TEST_F(RegistryStateTest, HandlerChangesWhatIsStoredButNotWhatIsAdopted)
{
    // The handler rewrites the number passed by reference; only the stored CheckedVersion sees
    // 9.9, while the engine adopts 1.02.00.
    engine->OnSetRegistry = [](UpdateView*, std::string&, std::string& number) { number = "9.9"; };
    Job().ApplyInstalledVersion(true, "2006-11-01 10:00:00", "1.02.00");
    // The install record keeps the build's own date and number from SetUp, not the adopted values.
    EXPECT_EQ(platform::ReadSetting(Key(), "InstallDate"), "2006-10-01 21:08:42");
    EXPECT_EQ(platform::ReadSetting(Key(), "InstallVersion"), "1.01.00");
    EXPECT_EQ(platform::ReadSetting(Key(), "CheckedDate"), "2006-11-01 10:00:00");
    EXPECT_EQ(platform::ReadSetting(Key(), "CheckedVersion"), "9.9");
    EXPECT_EQ(engine->VersionNumber(), "1.02.00");
    EXPECT_EQ(engine->VersionDate(), "2006-11-01 10:00:00");
}

TEST_F(RegistryStateTest, HandlerRunsEvenWithoutUseRegistry)
{
    int calls = 0;
    engine->SetUseRegistry(false);
    engine->OnSetRegistry = [&](UpdateView*, std::string&, std::string&) { ++calls; };
    Job().ApplyInstalledVersion(true, "2006-11-01 10:00:00", "1.02.00");
    EXPECT_EQ(calls, 1);
    // Without UseRegistry no setting is written, yet the handler still runs once and the engine
    // still adopts the version.
    EXPECT_EQ(platform::ReadSetting(Key(), "CheckedVersion"), "");
    EXPECT_EQ(engine->VersionNumber(), "1.02.00");
}

}  // namespace
}  // namespace vellum::test
