// What the start-up housekeeping makes of an installation handed over in an earlier run, and what
// an update leaves in the temporary folder when it stops: a failed installation is logged and its
// version not fetched again for a while; downloads, reports and the remains of interrupted writes
// go; names the file system cannot hold are refused before anything is made.
#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "EngineFixture.h"
#include "engine/FailedInstall.h"
#include "utils/Utils.h"
#include "platform/Folders.h"
#include "updater/InstallLock.h"
#include "updater/ReplaceFiles.h"
#include "updater/Report.h"
#include "updater/Steps.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Outcome = UpdateJob::CheckOutcome;

class HandedOverTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        UseFileProtocol();  // the program's own version is 1.01.00
        app = platform::AppDir();
        tmp = GetTempDir();
        // With mPromptCancel an installation that did not complete is offered again.
        engine->SetShowMessages(static_cast<TvlShowMessages>(Bit(TvlShowMessage::mPromptCancel)));
        engine->SetWarnOnRestart(false);
    }
    void Write(const std::string& path, const std::string& bytes)
    {
        fs::create_directories(fs::path(path).parent_path());
        WriteFile(path, bytes);
    }
    // The start-up housekeeping of a new run.
    void FirstTick()
    {
        Job().SetTickInterval(std::chrono::milliseconds(250));
        Job().OnCheckTimer();
    }
    // Everything below the temporary folder, as paths relative to it.
    Lines TempContent() const
    {
        Lines found;
        for (const auto& entry : fs::recursive_directory_iterator(tmp))
            found.push_back(fs::relative(entry.path(), tmp).string());
        std::sort(found.begin(), found.end());
        return found;
    }
    std::string app, tmp;
};

TEST_F(HandedOverTest, AnInstallationThatDidNotCompleteIsToldAndNotFetchedAgainForAWhile)
{
    // The updater rolled back and reported why; the download and the record's source stay.
    Write(tmp + "sub/a.bin", "new a");
    WriteFile(tmp + "update_01.vli.ver", "installed-version=1.02.00\n");
    WriteFile(InfoPath(), "1.02.00\r\n2006-11-01 10:00:00\r\n" + tmp + "sub/a.bin\r\n" + app + "a.bin\r\n" + tmp +
                              "update_01.vli.ver\r\n" + app + "update_01.ver\r\n");
    updater::WriteReport(InfoPath(), "Cannot replace \"" + app + "a.bin\": No space left on device\r\n"
                                                                 "No file was replaced.\r\n");
    FirstTick();
    EXPECT_EQ(LogLines(), Lines{"The installation of version 1.02.00 did not complete: Cannot replace \"" + app +
                                "a.bin\": No space left on device No file was replaced."});
    EXPECT_TRUE(Job().LastInstall().found);
    EXPECT_FALSE(Job().LastInstall().completed);
    EXPECT_EQ(engine->VersionNumber(), "1.01.00");
    EXPECT_EQ(TempContent(), Lines{}) << "downloads, report and information file go";

    // The same version is not fetched again before its wait is over; another one is.
    WriteServer("1.02.00", {{"a.bin", "new a"}});
    engine->CheckForUpdate(false);
    EXPECT_EQ(Job().LastCheck().outcome, Outcome::Postponed);
    EXPECT_FALSE(fs::exists(tmp + "a.bin"));
    EXPECT_NE(LogLines().back().find("Version 1.02.00 did not install at the last attempt; it is not fetched "
                                     "again before "),
              std::string::npos)
        << LogLines().back();

    engine->SetClock([] { return Now() + std::chrono::hours(2); });
    engine->CheckForUpdate(false);
    EXPECT_EQ(Job().LastCheck().outcome, Outcome::NotInstalled);
    EXPECT_TRUE(fs::exists(tmp + "a.bin"));
    engine->SetClock({});

    WriteServer("1.03.00", {{"a.bin", "newer a"}});
    engine->CheckForUpdate(false);
    EXPECT_EQ(Job().LastCheck().outcome, Outcome::NotInstalled) << "another version is fetched at once";
}

TEST_F(HandedOverTest, EachFailureOfTheSameVersionDoublesTheWait)
{
    struct Case {
        int failures;
        std::chrono::seconds wait;
    };
    const Case cases[] = {{1, std::chrono::hours(1)},
                          {2, std::chrono::hours(2)},
                          {4, std::chrono::hours(8)},
                          {40, std::chrono::hours(24 * 7)}};
    for (const Case& c : cases)
        EXPECT_EQ(FailedInstallWait(c.failures), c.wait) << c.failures;

    for (int failure = 0; failure < 2; ++failure) {
        WriteFile(InfoPath(), "1.02.00\r\n2006-11-01 10:00:00\r\n");
        FirstTick();
    }
    WriteServer("1.02.00", {{"a.bin", "new a"}});
    engine->SetClock([] { return Now() + std::chrono::minutes(90); });
    engine->CheckForUpdate(false);
    EXPECT_EQ(Job().LastCheck().outcome, Outcome::Postponed) << "the second failure waits two hours";
    engine->SetClock({});

    // A completed installation forgets the failures.
    WriteFile(InfoPath(), "1.02.00\r\n2006-11-01 10:00:00\r\nCompleted\r\n");
    FirstTick();
    engine->SetVersionNumber("1.01.00");
    engine->CheckForUpdate(false);
    EXPECT_EQ(Job().LastCheck().outcome, Outcome::NotInstalled);
}

TEST_F(HandedOverTest, TheRemainsOfInterruptedWritesGo)
{
    const Lines leftovers = {".update_01.vli.AbC123", ".update_01.vli.journal.x1Y2z3", ".update_01.vli.report.Q9w8E7",
                             ".updater.exe.000aaa"};
    for (const auto& name : leftovers)
        WriteFile(tmp + name, "half written");
    WriteFile(tmp + ".someone.else.AbC123", "not ours");
    WriteFile(tmp + ".update_01.vli.journal.longer-name", "not a temporary file of ours");
    FirstTick();
    EXPECT_EQ(TempContent(), (Lines{".someone.else.AbC123", ".update_01.vli.journal.longer-name"}));
}

TEST_F(HandedOverTest, AnUpdaterAtWorkKeepsItsFiles)
{
    WriteFile(tmp + "a.bin", "new a");
    WriteFile(InfoPath(), "1.02.00\r\n2006-11-01 10:00:00\r\n" + tmp + "a.bin\r\n" + app + "a.bin\r\n");
    updater::InstallLock busy;
    std::string error;
    ASSERT_TRUE(busy.Acquire(InfoPath(), {}, error)) << error;
    // The lock is per open file: another open of the same file, as the updater's, is refused.
    FirstTick();
    EXPECT_TRUE(fs::exists(tmp + "a.bin"));
    EXPECT_TRUE(fs::exists(InfoPath()));
    EXPECT_TRUE(LogLines().empty()) << "an installation under way is not judged";
}

// The updater of the last installation deletes its downloads after it has started the program
// again, holding its journal's lock; the program may meanwhile have removed the information file.
// A new update's downloads, of the same names, wait until it is done: else its deletions would
// take them.
TEST_F(HandedOverTest, ANewUpdateWaitsForTheLastCleanUp)
{
    WriteFile(app + "a.bin", "old a");
    WriteFile(tmp + "a.bin", "last update's a");
    WriteFile(InfoPath(), "1.01.00\r\n2006-11-01 10:00:00\r\n" + tmp + "a.bin\r\n" + app + "a.bin\r\n");
    updater::Steps steps;
    std::string error;
    ASSERT_TRUE(updater::ReplaceFiles({{tmp + "a.bin", app + "a.bin"}}, InfoPath(), steps, error)) << error;
    fs::remove(InfoPath());
    updater::InstallLock cleaner;
    ASSERT_TRUE(updater::LockCommittedJournal(InfoPath(), cleaner));
    std::thread cleanUp([&cleaner, info = InfoPath()] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        updater::Steps all;
        updater::FinishReplacement(info, all);
        cleaner.Release();
    });
    WriteServer("1.02.00", {{"a.bin", "new a"}});
    engine->CheckForUpdate(false);
    cleanUp.join();
    EXPECT_EQ(Job().LastCheck().outcome, Outcome::NotInstalled);
    EXPECT_EQ(ReadFile(tmp + "a.bin"), "new a");
    EXPECT_EQ(ReadFile(app + "a.bin"), "last update's a");
}

TEST_F(HandedOverTest, NamesTheFileSystemCannotHoldAreRefusedBeforeAnythingIsMade)
{
    std::string deep;
    for (int i = 0; i < 2005; ++i)
        deep += "a/";
    struct Case {
        const char* what;
        ServerFileSpec file;
    };
    const Case cases[] = {
        {"a path longer than the system allows", {deep + "x.bin", "x", {}}},
        {"a sub-folder name longer than the system allows", {"x.bin", "x", std::string(300, 's')}},
        {"a file name longer than the system allows", {std::string(300, 'f'), "x", {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        engine->SetRunMode(TvlRunMode::rmNormal);
        prompter.asked.clear();
        WriteServer("1.02.00", {{"ok.bin", "ok"}, c.file}, TvlUpgradeMethod::umSelfUpgrade, false);
        WriteFile(filesDir.file("ok.bin"), "ok");
        engine->CheckForUpdate(false);
        EXPECT_EQ(Job().LastCheck().outcome, Outcome::Refused);
        EXPECT_EQ(TempContent(), Lines{});
        const Lines log = LogAfterCheckStart();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().rfind("Update refused. A name is too long for this system: ", 0), 0u) << log.back();
        ASSERT_EQ(prompter.asked.size(), 1u) << "a normal run shows the refusal";
        EXPECT_EQ(prompter.asked[0].kind, platform::MsgKind::Warning) << "a refusal";
        EXPECT_EQ(prompter.asked[0].text, log.back());
    }
}

TEST_F(HandedOverTest, ADownloadThatCannotBeWrittenTakesTheEarlierOnesAlong)
{
    WriteServer("1.02.00", {{"a.bin", "new a"}, {"sub/b.bin", "new b"}, {"c.bin", "new c"}});
    // The second target cannot be written: something that is not a file holds its place.
    Write(tmp + "sub/b.bin/planted", "x");
    engine->CheckForUpdate(false);
    EXPECT_EQ(Job().LastCheck().outcome, Outcome::Failed);
    EXPECT_FALSE(fs::exists(tmp + "a.bin"));
    EXPECT_FALSE(fs::exists(tmp + "c.bin"));
    EXPECT_FALSE(fs::exists(InfoPath()));
}

}  // namespace
}  // namespace vellum::test
