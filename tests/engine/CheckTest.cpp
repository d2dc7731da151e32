// The check and the installation through the file protocol, in process: the log, the questions,
// the installation information file and the files left behind.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <filesystem>

#include "EngineFixture.h"
#include "support/ScopedEnv.h"
#include "wizard/TellLabel.h"
#include "utils/Utils.h"
#include "platform/Environment.h"
#include "platform/Folders.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;
using platform::MsgButtons;
using platform::MsgKind;
using platform::MsgResult;

using Lines = std::vector<std::string>;

// Each test gets an engine on the file protocol. tmp and app are the temporary and program
// folders, read once after the base setup. Expected paths are built by appending names to them, as
// in tmp + "a.bin", so both end in a separator.
class CheckTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        UseFileProtocol();
        tmp = GetTempDir();
        app = platform::AppDir();
    }
    // Path of a file in the server's file folder, which is the source half of each "Downloading: X
    // to Y" log line.
    std::string Src(const std::string& name) { return filesDir.file(name); }
    std::string tmp;
    std::string app;
};

TEST_F(CheckTest, SelfUpgradeWithBackupWritesTheInstallationInformation)
{
    // b.bin carries a third field, "tools", which becomes its destination sub-folder: app +
    // "tools/b.bin" in the information file.
    WriteServer("1.02.00", {{"a.bin", "new a"}, {"b.bin", "new b", "tools"}});
    WriteFile(app + "a.bin", "old a");
    engine->SetCreateBackup(true);
    // Yes answers the update question and Ok the restart question, in that order.
    prompter.messageAnswers = {MsgResult::Yes, MsgResult::Ok};

    engine->CheckForUpdate(false);

    // Only a.bin exists in the program folder, so it is the one file backed up. Its backup line
    // comes between the creation of the information file and the report of its success.
    const Lines expected = {
        "Update file downloaded successfully: update_01.inf",
        "New version found.",
        "Downloading: " + Src("a.bin") + " to " + tmp + "a.bin",
        "Downloading: " + Src("b.bin") + " to " + tmp + "b.bin",
        "Download of installation files completed successfully",
        "Creating installation information file: " + tmp + "update_01.vli",
        "Backing up file: " + app + "a.bin",
        "Installation information file created successfully.",
        // The fixture's host stops the hand-over: nothing is launched, so that is not logged.
        "Updater not started: the host stopped the hand-over.",
    };
    EXPECT_EQ(LogAfterCheckStart(), expected);
    // Lines of the information file: version, date, one source and destination pair per download
    // in server order, then the .ver pair that closes it.
    const Lines info = {"1.02.00", "2006-11-01 10:00:00", tmp + "a.bin", app + "a.bin", tmp + "b.bin",
                        app + "tools/b.bin", tmp + "update_01.vli.ver", app + "update_01.ver"};
    EXPECT_EQ(FileLines(InfoPath()), info);
    // The backup keeps the old content under app + "backup/".
    EXPECT_EQ(ReadFile(app + "backup/a.bin"), "old a");
    // The updater makes the destination's folder when it puts the file there: a hand-over that
    // is stopped leaves no empty folder in the product.
    EXPECT_FALSE(fs::exists(app + "tools"));
    EXPECT_EQ(ReadFile(tmp + "b.bin"), "new b");
    // The hand-over was still asked for; only the host stopped it.
    EXPECT_TRUE(launchAsked);
    EXPECT_FALSE(fs::exists(tmp + "update_01.inf"));  // the server information copy is gone

    // Two questions are asked: the update question, then the restart question.
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_EQ(prompter.asked[0].kind, MsgKind::Confirmation) << "a question";
    EXPECT_EQ(prompter.asked[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(prompter.asked[0].text, "A newer version of this software was released.\rFixes.\r"
                                      "Do you want to update your version with the latest one?");
    EXPECT_EQ(prompter.asked[1].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(prompter.asked[1].text, "The update downloaded successfully. Press OK to restart application.");
    // Not completed yet and mPromptCancel set: the version stays until the updater has finished.
    EXPECT_EQ(engine->VersionNumber(), "1.01.00");
}

// A No to the update question ends the check right after "New version found.", with no information
// file, no download and no hand-over.
TEST_F(CheckTest, DecliningTheQuestionFetchesNothing)
{
    WriteServer("1.02.00", {{"a.bin", "new a"}});
    prompter.messageAnswers = {MsgResult::No};
    engine->CheckForUpdate(false);
    EXPECT_EQ(LogAfterCheckStart(), (Lines{"Update file downloaded successfully: update_01.inf", "New version found.",
                                           "Update update_01.inf cancelled by user."}));
    EXPECT_FALSE(fs::exists(InfoPath()));
    EXPECT_FALSE(fs::exists(tmp + "a.bin"));
    EXPECT_FALSE(launchAsked);
}

// Cancel at the restart question deletes each download, in the order they were fetched. Only the
// log's tail is compared.
TEST_F(CheckTest, RefusedRestartDeletesTheDownloads)
{
    WriteServer("1.02.00", {{"a.bin", "a"}, {"b.bin", "b"}});
    prompter.messageAnswers = {MsgResult::Yes, MsgResult::Cancel};
    engine->CheckForUpdate(false);
    const Lines tail = {"Download of installation files completed successfully",
                        "Restart of application cancelled by user. Update cancelled.", "Deleting: " + tmp + "a.bin",
                        "Deleting: " + tmp + "b.bin"};
    const Lines log = LogAfterCheckStart();
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(Lines(log.end() - static_cast<long>(tail.size()), log.end()), tail);
    EXPECT_FALSE(fs::exists(tmp + "a.bin"));
    EXPECT_FALSE(fs::exists(InfoPath()));
}

TEST_F(CheckTest, DeletedDownloadsTakeTheirEmptySubFoldersAlong)
{
    // a.bin lands two folders deep in tmp. tmp/other holds a file the update did not bring, so it
    // and tmp itself must stay while sub goes.
    WriteServer("1.02.00", {{"sub/deeper/a.bin", "a"}, {"b.bin", "b"}});
    fs::create_directories(tmp + "other");
    WriteFile(tmp + "other/keep", "not the update's");
    prompter.messageAnswers = {MsgResult::Yes, MsgResult::Cancel};
    engine->CheckForUpdate(false);
    EXPECT_FALSE(fs::exists(tmp + "sub"));
    EXPECT_TRUE(fs::exists(tmp + "other/keep"));
    EXPECT_TRUE(fs::is_directory(tmp));
}

// With show messages 0 and no restart warning, the check asks nothing and still goes through to
// the information file.
TEST_F(CheckTest, NoQuestionsWithoutAskUpgradeOrWarnOnRestart)
{
    WriteServer("1.02.00", {{"a.bin", "a"}});
    engine->SetShowMessages(0);
    engine->SetWarnOnRestart(false);
    engine->CheckForUpdate(false);
    EXPECT_TRUE(prompter.asked.empty());
    EXPECT_TRUE(fs::exists(InfoPath()));
}

// With CloseEXE off the restart question is not asked. The run ends at launching, with no "Closing
// application." line after it.
TEST_F(CheckTest, CloseExeOffNeitherAsksNorCloses)
{
    WriteServer("1.02.00", {{"a.bin", "a"}});
    engine->SetCloseEXE(false);
    engine->OnLaunchUpdater = nullptr;  // the stand-in updater this program carries is started
    prompter.messageAnswers = {MsgResult::Yes};
    engine->CheckForUpdate(false);
    const Lines log = LogAfterCheckStart();
    EXPECT_EQ(log.back(), "Launching updater.");
    EXPECT_EQ(prompter.asked.size(), 1u);  // the update question only
}

// The two runs differ only in 0x10 of show messages. With it set, the missing file is told as a
// second message. Without it, the log gets "Error downloading installation files." instead and
// only the update question is asked. Both runs delete every download, including a.bin, which was
// fetched before the failure.
TEST_F(CheckTest, MissingSourceFile)
{
    struct Case {
        bool noFileMessage;
        Lines tail;
        std::size_t messages;
    };
    const std::string missing = Src("gone.bin");
    const Case cases[] = {
        {true, {"Update cancelled. File not found: " + missing, "Deleting: " + tmp + "a.bin", "Deleting: " + tmp + "gone.bin"}, 2},
        {false,
         {"Update cancelled. File not found: " + missing, "Error downloading installation files.",
          "Deleting: " + tmp + "a.bin", "Deleting: " + tmp + "gone.bin"},
         1},
    };
    for (const Case& c : cases) {
        fs::remove(app + "vl.log");
        WriteServer("1.02.00", {{"a.bin", "a"}, {"gone.bin", "x"}});
        // gone.bin stays listed in the server information but its source is removed. The copy of
        // the second file therefore fails after a.bin has arrived.
        fs::remove(missing);
        prompter.asked.clear();
        prompter.messageAnswers = {MsgResult::Yes, MsgResult::Ok};
        engine->SetShowMessages(static_cast<TvlShowMessages>(c.noFileMessage ? 0x13 : 0x03));
        engine->CheckForUpdate(false);
        const Lines log = LogAfterCheckStart();
        ASSERT_GE(log.size(), c.tail.size());
        EXPECT_EQ(Lines(log.end() - static_cast<long>(c.tail.size()), log.end()), c.tail);
        ASSERT_EQ(prompter.asked.size(), c.messages);
        if (c.noFileMessage) {
            EXPECT_EQ(prompter.asked[1].text, "Update cancelled. File not found: " + missing);
        }
        EXPECT_FALSE(fs::exists(tmp + "a.bin"));
        EXPECT_FALSE(fs::exists(InfoPath()));
    }
}

// Each case has one unsafe name: a parent step, an absolute path, a destination folder that climbs
// with / or with \, or a setup program outside its folder. The check stops at the refusal, the
// second log line, before anything is fetched or written.
TEST_F(CheckTest, FileNamesThatLeaveTheirFolderAreRefusedBeforeAnything)
{
    struct Case {
        ServerFileSpec file;
        std::string exeFile;
    };
    const Case cases[] = {
        {{"../escape.bin", "x"}, ""},
        {{"/tmp/abs.bin", "x"}, ""},
        {{"ok.bin", "x", "../../etc"}, ""},
        {{"ok.bin", "x", "sub\\..\\..\\up"}, ""},
        {{"ok.bin", "x"}, "../setup.sh"},
    };
    for (const Case& c : cases) {
        fs::remove(app + "vl.log");
        WriteServer("1.02.00", {c.file}, TvlUpgradeMethod::umSelfUpgrade, false,
                    [&](TvlServer& server) { server.ExeFile = c.exeFile; });
        engine->CheckForUpdate(false);
        const Lines log = LogAfterCheckStart();
        ASSERT_EQ(log.size(), 2u) << c.file.fileName;
        EXPECT_EQ(log[1].rfind("Update refused. ", 0), 0u) << log[1];
        // Told in a normal run, as every refusal.
        ASSERT_EQ(prompter.asked.size(), 1u);
        EXPECT_EQ(prompter.asked[0].kind, MsgKind::Warning) << "a refusal";
        EXPECT_EQ(prompter.asked[0].text, log[1]);
        // Cleared so the next case counts only its own questions.
        prompter.asked.clear();
        EXPECT_FALSE(fs::exists(InfoPath()));
    }
}

// For an external setup the information file holds no source and destination pairs. It holds the
// version, the date, the setup program in tmp, then the .ver pair.
TEST_F(CheckTest, ExternalSetup)
{
    WriteServer("1.02.00", {{"setup.sh", "#!/bin/sh\n"}}, TvlUpgradeMethod::umUseExternalSetup, true,
                [](TvlServer& server) {
                    server.ExeFile = "setup.sh";
                    server.ExtractParams = "/silent";
                });
    engine->SetShowMessages(0);
    engine->SetCloseEXE(false);
    engine->CheckForUpdate(false);
    const Lines tail = {"Download of installation files completed successfully",
                        "External setup file downloaded successfully.",
                        "Creating installation information file: " + tmp + "update_01.vli",
                        "Installation information file created successfully.",
                        "Updater not started: the host stopped the hand-over."};
    const Lines log = LogAfterCheckStart();
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(Lines(log.end() - static_cast<long>(tail.size()), log.end()), tail);
    EXPECT_EQ(FileLines(InfoPath()), (Lines{"1.02.00", "2006-11-01 10:00:00", tmp + "setup.sh",
                                            tmp + "update_01.vli.ver", app + "update_01.ver"}));
}

// ExeFile names the setup program either by its last part or whole, with / or \, and the
// information file gives the download it names with / separators. When two downloads end in the
// name, none is chosen: the downloads are deleted, b/setup.sh last, and no information file is
// written.
TEST_F(CheckTest, ASetupProgramInASubFolderIsTheDownloadItNames)
{
    struct Case {
        const char* what;
        std::vector<ServerFileSpec> files;
        const char* exeFile;
        std::string setup;  // line 3 of the information file; empty: the setup program is lost
    };
    const Case cases[] = {
        {"named by its last part", {{"Data\\setup.sh", "#!/bin/sh\n"}, {"Data/other.dat", "d"}}, "setup.sh",
         "Data/setup.sh"},
        {"named whole", {{"Data/setup.sh", "#!/bin/sh\n"}}, "Data\\setup.sh", "Data/setup.sh"},
        {"at the top", {{"setup.sh", "#!/bin/sh\n"}, {"Data/setup.sh", "#!/bin/sh\n"}}, "setup.sh", "setup.sh"},
        {"two rows end in the name", {{"a/setup.sh", "1"}, {"b/setup.sh", "2"}}, "setup.sh", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // TearDown then SetUp gives each case a fresh fixture, so no case sees the previous one's
        // files.
        TearDown();
        SetUp();
        WriteServer("1.02.00", c.files, TvlUpgradeMethod::umUseExternalSetup, true,
                    [&](TvlServer& server) { server.ExeFile = c.exeFile; });
        engine->SetShowMessages(0);
        engine->SetCloseEXE(false);
        engine->CheckForUpdate(false);
        if (c.setup.empty()) {
            EXPECT_EQ(LogAfterCheckStart().back(), "Deleting: " + tmp + "b/setup.sh");
            EXPECT_FALSE(fs::exists(InfoPath()));
            continue;
        }
        const Lines info = FileLines(InfoPath());
        ASSERT_GE(info.size(), 3u);
        EXPECT_EQ(info[2], tmp + c.setup);
    }
}

// Under show messages 0x10, the lost setup program is told both in the log and as the only
// question. The downloaded data.bin is then deleted.
TEST_F(CheckTest, ExternalSetupProgramMissing)
{
    WriteServer("1.02.00", {{"data.bin", "d"}}, TvlUpgradeMethod::umUseExternalSetup, true,
                [](TvlServer& server) { server.ExeFile = "setup.sh"; });  // not among the files
    engine->SetShowMessages(0x10);
    engine->SetWarnOnRestart(false);
    engine->CheckForUpdate(false);
    const Lines tail = {"Update cancelled. File lost: " + tmp + "setup.sh", "Deleting: " + tmp + "data.bin"};
    const Lines log = LogAfterCheckStart();
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(Lines(log.end() - 2, log.end()), tail);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, "Update cancelled. File lost: " + tmp + "setup.sh");
    EXPECT_FALSE(fs::exists(InfoPath()));
}

// The 400000-byte file keeps the copy running long enough, and the zero timer clicks Cancel once
// the check lets events run. The first Yes takes the update question and the second confirms the
// cancel. After that each download is deleted and the wizard is hidden.
TEST_F(CheckTest, CancelDuringACopyAsksAndDeletes)
{
    WriteServer("1.02.00", {{"big.bin", std::string(400000, 'x')}, {"b.bin", "b"}});
    prompter.messageAnswers = {MsgResult::Yes, MsgResult::Yes};  // update: yes; really cancel: yes
    QTimer::singleShot(0, Wizard().CancelBtn, &QPushButton::click);
    engine->CheckForUpdate(false);
    const Lines log = LogAfterCheckStart();
    const Lines tail = {"Update cancelled by user.", "Deleting: " + tmp + "big.bin", "Deleting: " + tmp + "b.bin"};
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(Lines(log.end() - 3, log.end()), tail);
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_EQ(prompter.asked[1].text, "The update is not complete. Are you sure you want to cancel?");
    EXPECT_FALSE(fs::exists(tmp + "big.bin"));
    EXPECT_FALSE(Wizard().isVisible());
}

// Here the whole log is read: five lines, with the read error fourth and the missing file's path
// after it. No question is asked.
TEST_F(CheckTest, MissingServerInformationFile)
{
    engine->CheckForUpdate(true);
    const Lines log = LogLines();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[3], "Error: cannot read file for downloading.");
    EXPECT_EQ(log[4], serverDir.file("update_01.inf"));
    EXPECT_TRUE(prompter.asked.empty());
}

// An unreadable file is told once as an error and clears the job's in-progress flag. The second
// check asks again, which shows that the first one ended.
TEST_F(CheckTest, UnreadableServerInformationIsReportedAndTheCheckEnds)
{
    WriteFile(serverDir.path() / "update_01.inf", "not an object stream");
    engine->CheckForUpdate(true);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].kind, MsgKind::Error);
    EXPECT_FALSE(Job().CheckInProgress());
    engine->CheckForUpdate(true);  // the next check runs again
    EXPECT_EQ(prompter.asked.size(), 2u);
}

TEST_F(CheckTest, TheServerInformationCopyGoesHoweverTheCheckEnds)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // The cases share one fixture and run in order, and each arrange overwrites the server
    // information. Whichever way the check ends, its copy update_01.inf in tmp is gone.
    const Case cases[] = {
        {"unreadable", [&] { WriteFile(serverDir.path() / "update_01.inf", "not an object stream"); }},
        {"not newer", [&] { WriteServer("1.01.00", {{"a.bin", "a"}}); }},
        {"refused", [&] { WriteServer("1.02.00", {{"../a.bin", "a"}}, TvlUpgradeMethod::umSelfUpgrade, false); }},
        {"declined", [&] { WriteServer("1.02.00", {{"a.bin", "a"}}); }},
    };
    for (const Case& c : cases) {
        c.arrange();
        engine->CheckForUpdate(false);
        EXPECT_FALSE(fs::exists(tmp + "update_01.inf")) << c.name;
    }
}

TEST_F(CheckTest, CopyThatCannotWriteItsTargetIsReportedAndHidesTheWizard)
{
    // A file named sub already sits where the download needs a folder, so the copy cannot write
    // x.bin. The second question is the error, after which the wizard is hidden and the check is
    // over.
    WriteServer("1.02.00", {{"sub/x.bin", "x"}});
    fs::create_directories(tmp);
    WriteFile(tmp + "sub", "a file where the folder should be");
    prompter.messageAnswers = {MsgResult::Yes};
    engine->CheckForUpdate(false);
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_EQ(prompter.asked[1].kind, MsgKind::Error);
    EXPECT_FALSE(Wizard().isVisible());
    EXPECT_FALSE(Job().CheckInProgress());
    EXPECT_FALSE(fs::exists(InfoPath()));
}

// The zero timer samples the wizard while the check runs. Normal shows it with Cancel enabled and
// asks both questions. Hide shows nothing and asks nothing. Silent shows it with Cancel disabled
// and asks nothing. In each mode the information file is written and the wizard is hidden
// afterwards.
TEST_F(CheckTest, RunModeDecidesWhatIsShownAndAsked)
{
    struct Case {
        TvlRunMode mode;
        bool shown;
        bool cancelEnabled;
        std::size_t questions;
    };
    const Case cases[] = {
        {TvlRunMode::rmNormal, true, true, 2},
        {TvlRunMode::rmHide, false, true, 0},
        {TvlRunMode::rmSilent, true, false, 0},
    };
    for (const Case& c : cases) {
        WriteServer("1.02.00", {{"a.bin", std::string(100000, 'a')}});
        // Removed so that its existence afterwards proves this case wrote it.
        fs::remove(InfoPath());
        engine->SetRunMode(c.mode);
        prompter.asked.clear();
        prompter.messageAnswers = {MsgResult::Yes, MsgResult::Ok};
        bool shown = false;
        bool cancelEnabled = false;
        QTimer::singleShot(0, [&] {
            shown = Wizard().isVisible();
            cancelEnabled = Wizard().CancelBtn->isEnabled();
        });
        engine->CheckForUpdate(false);
        EXPECT_EQ(shown, c.shown) << static_cast<int>(c.mode);
        EXPECT_EQ(cancelEnabled, c.cancelEnabled) << static_cast<int>(c.mode);
        EXPECT_EQ(prompter.asked.size(), c.questions) << static_cast<int>(c.mode);
        EXPECT_TRUE(fs::exists(InfoPath()));
        EXPECT_FALSE(Wizard().isVisible());
    }
}

// The server's version number, 1.00.00, is below the program's 1.01.00. Its date, 2006-10-05, is
// after the program's 2006-10-01, so under byDate the update is found.
TEST_F(CheckTest, ComparesByDateWhenAsked)
{
    WriteServer("1.00.00", {{"a.bin", "a"}}, TvlUpgradeMethod::umSelfUpgrade, true,
                [](TvlServer& server) { server.VersionDate = "2006-10-05 12:00:00"; });
    engine->SetVersionControl(TvlVersionControl::byDate);
    engine->SetVersionDate("2006-10-01 21:08:42");
    prompter.messageAnswers = {MsgResult::No};
    engine->CheckForUpdate(false);
    EXPECT_EQ(LogAfterCheckStart().at(1), "New version found.");
}

// The host's events run while an update is fetched (its timers, its dialogs). A host that points
// its component at another product's server information file meanwhile gets it at the next check:
// the running update is handed over and recorded under the name it was found by, not the other
// product's.
TEST_F(CheckTest, ASettingChangedDuringAnUpdateWaitsForTheNextCheck)
{
    WriteServer("1.02.00", {{"a.bin", std::string(100000, 'a')}});
    prompter.messageAnswers = {MsgResult::Yes, MsgResult::Ok};
    bool switched = false;
    QTimer::singleShot(0, [&] {
        engine->SetURLFile("other_01.inf");
        // True only if the switch happened while the check was still running.
        switched = Job().CheckInProgress();
    });

    engine->CheckForUpdate(false);

    ASSERT_TRUE(switched) << "the host's timer ran during the check";
    EXPECT_EQ(LogAfterCheckStart().at(0), "Update file downloaded successfully: update_01.inf");
    // The switched name was not used: no information file exists under other_01, and update_01.vli
    // ends with the update_01 .ver pair.
    EXPECT_FALSE(fs::exists(tmp + "other_01.vli"));
    const Lines info = FileLines(tmp + "update_01.vli");
    ASSERT_GE(info.size(), 2u);
    EXPECT_EQ(Lines(info.end() - 2, info.end()), (Lines{tmp + "update_01.vli.ver", app + "update_01.ver"}));
}

// ---- Read-back of the installation information file ------------------------------------------

class ReadInstallInfoTest : public CheckTest {
protected:
    // Every read-back test starts from a program date of 2006-10-01 21:08:42, earlier than the
    // 2006-11-01 10:00:00 in the files.
    void SetUp() override
    {
        CheckTest::SetUp();
        engine->SetVersionDate("2006-10-01 21:08:42");
    }
};

TEST_F(ReadInstallInfoTest, CompletedInstallationIsAdopted)
{
    // Lines: version, date, one source and destination pair, then the Completed marker, each line
    // ended by CR LF.
    WriteFile(InfoPath(), "1.02.00\r\n2006-11-01 10:00:00\r\n/t/a\r\n/d/a\r\nCompleted\r\n");
    int completed = 0;
    engine->OnCompleted = [&](UpdateView*) { ++completed; };
    EXPECT_TRUE(Job().ReadInstallInfo());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(engine->VersionNumber(), "1.02.00");
    EXPECT_EQ(engine->VersionDate(), "2006-11-01 10:00:00");
}

TEST_F(ReadInstallInfoTest, UnfinishedInstallationIsOfferedAgainOnlyWithPromptCancel)
{
    // Both passes read an unfinished file, so ReadInstallInfo returns true. With show messages
    // 0x02 the program's version stays 1.01.00; with 0x00 the file's 1.02.00 is taken.
    for (auto [showMessages, adopted] : {std::pair{0x02, false}, {0x00, true}}) {
        engine->SetVersionNumber("1.01.00");
        engine->SetShowMessages(static_cast<TvlShowMessages>(showMessages));
        WriteFile(InfoPath(), "1.02.00\r\n2006-11-01 10:00:00\r\n/t/a\r\n/d/a\r\nCompletedX\r\n");
        EXPECT_TRUE(Job().ReadInstallInfo());
        EXPECT_EQ(engine->VersionNumber(), adopted ? "1.02.00" : "1.01.00") << showMessages;
    }
}

TEST_F(ReadInstallInfoTest, AnUpdateWithOnlyAVersionNumberOrDateIsRecorded)
{
    struct Case {
        const char* number;
        const char* date;
        const char* adoptedNumber;
        const char* adoptedDate;
    };
    // Each case leaves one field empty. The empty field keeps the program's value, and the other
    // field is taken from the file.
    const Case cases[] = {
        {"1.02.00", "", "1.02.00", "2006-10-01 21:08:42"},
        {"", "2006-11-01 10:00:00", "1.01.00", "2006-11-01 10:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        TearDown();
        SetUp();
        engine->SetVersionNumber("1.01.00");
        // A file with no source and destination pairs: only the version, the date and the marker.
        WriteFile(InfoPath(), std::string(c.number) + "\r\n" + c.date + "\r\nCompleted\r\n");
        EXPECT_TRUE(Job().ReadInstallInfo());
        EXPECT_EQ(engine->VersionNumber(), c.adoptedNumber);
        EXPECT_EQ(engine->VersionDate(), c.adoptedDate);
        // The next run of the same build takes it from the settings store.
        TtqVellum next;
        next.SetPrompter(prompter);
        UseWizard(next);  // the same program: the same application name, the same settings key
        next.SetSchedule(TvlSchedule::schNone);
        next.SetVersionDate("2006-10-01 21:08:42");
        next.SetVersionNumber("1.01.00");
        // With the information file gone, next can only get the new values from the settings
        // store.
        std::filesystem::remove(InfoPath());
        next.Job().OnCheckTimer();
        EXPECT_EQ(next.VersionNumber(), c.adoptedNumber);
        EXPECT_EQ(next.VersionDate(), c.adoptedDate);
    }
}

TEST_F(ReadInstallInfoTest, FirstTickAdoptsTheInstallationAndClearsTheLeftovers)
{
    TtqVellum* raw = nullptr;
    const std::string infoPath = InfoPath();
    // The fixture's engine is destroyed first, so the leftovers are written before any engine is
    // built. The new engine's first tick then finds them.
    engine.reset();
    WriteFile(infoPath, "1.02.00\r\n2006-11-01 10:00:00\r\nCompleted\r\n");
    WriteFile(UpdateJob::UpdaterPath(), "old updater");
    WriteFile(app + "vl.log", "old log\r\n");
    engine = std::make_unique<TtqVellum>();
    engine->SetPrompter(prompter);
    raw = engine.get();
    raw->SetVersionDate("2006-10-01 21:08:42");
    raw->SetVersionNumber("1.01.00");
    raw->SetSchedule(TvlSchedule::schNone);
    int checkCompleted = 0;
    raw->OnCheckCompleted = [&](UpdateView*) { ++checkCompleted; };
    // One tick adopts 1.02.00, reports a completed check once, and removes the information file,
    // the updater and the old log.
    raw->Job().OnCheckTimer();
    EXPECT_EQ(checkCompleted, 1);
    EXPECT_EQ(raw->VersionNumber(), "1.02.00");
    EXPECT_FALSE(fs::exists(InfoPath()));
    EXPECT_FALSE(fs::exists(UpdateJob::UpdaterPath()));
    EXPECT_FALSE(fs::exists(app + "vl.log"));
    EXPECT_FALSE(raw->Job().Ticks().running);  // schNone: no ticks after the first
}

TEST_F(ReadInstallInfoTest, FirstTickRemovesTheEmptyFoldersOfTheDownloads)
{
    // The updater has moved the downloads into place; their sub-folders are left, one of them
    // holding a file that is not the update's.
    fs::create_directories(tmp + "sub/deeper");
    fs::create_directories(tmp + "kept");
    WriteFile(tmp + "kept/other", "someone else's");
    // The download paths sit in tmp/sub/deeper and tmp/kept. After the tick, sub is gone, kept
    // stays for its foreign file, and tmp stays.
    WriteFile(InfoPath(), "1.02.00\r\n2006-11-01 10:00:00\r\n" + tmp + "sub/deeper/a.bin\r\n" + app +
                              "sub/deeper/a.bin\r\n" + tmp + "kept/b.bin\r\n" + app + "b.bin\r\nCompleted\r\n");
    Job().SetTickInterval(std::chrono::milliseconds(250));  // the first tick again
    Job().OnCheckTimer();
    EXPECT_EQ(engine->VersionNumber(), "1.02.00");
    EXPECT_FALSE(fs::exists(tmp + "sub"));
    EXPECT_EQ(ReadFile(tmp + "kept/other"), "someone else's");
    EXPECT_TRUE(fs::is_directory(tmp));
}

// ---- Progress display ----------------------------------------------------------------------

TEST_F(CheckTest, ProgressLineAfterOneMinute)
{
    // A fixed locale, so the grouping in "1,500.00" does not depend on the machine.
    const ScopedEnv locale("LC_ALL", "C.UTF-8");
    WriteServer("1.02.00", {{"a.bin", "a"}, {"b.bin", "b"}, {"c.bin", "c"}});
    // Loads the three-file server information that the wizard counts from, giving "of 3".
    Job().Server().LoadFromFile(serverDir.path() / "update_01.inf");
    Job().SetInstalling(false);
    // 1536000 of 3072000 bytes after 59999 ms is half done in about a minute, so elapsed and
    // remaining both read 1.00 min. 1536000 / 1024 = 1,500.00 Kb and 3072000 / 1024 = 3,000.00 Kb.
    Wizard().ShowProgress(1536000, 3072000, platform::TickCount() - 59999);
    EXPECT_EQ(Wizard().lblFileStatus->text().toStdString(),
              "Elapsed: 1.00 min, remaining: 1.00 min  (1,500.00 of 3,000.00 Kb)");
    EXPECT_EQ(Wizard().lblDownloadFile->text().toStdString(), "Downloading file 0 of 3");
    EXPECT_EQ(Wizard().ProgressCurrentFile->maximum(), 3072000);
    EXPECT_EQ(Wizard().ProgressCurrentFile->value(), 1536000);
    // With installing set, the file line's verb changes from Downloading to Installing.
    Job().SetInstalling(true);
    Wizard().ShowProgress(1536000, 3072000, platform::TickCount());
    EXPECT_EQ(Wizard().lblDownloadFile->text().toStdString(), "Installing file 0 of 3");

    // No byte yet, and an unknown total: the display still reads sensibly.
    Wizard().ShowProgress(0, 0, platform::TickCount());
    // With zero bytes of zero, every figure reads 0.00.
    EXPECT_EQ(Wizard().lblFileStatus->text().toStdString(),
              "Elapsed: 0.00 min, remaining: 0.00 min  (0.00 of 0.00 Kb)");
}

TEST_F(CheckTest, FileStartHidesTheLocationWhenAsked)
{
    // Starting a file shows a waiting line, the full source path and a progress bar of 100 steps.
    // With HideFileLocation set, the source line is empty.
    Wizard().ShowFileStart("/srv/updates/a.bin");
    EXPECT_EQ(Wizard().lblDownloadFile->text().toStdString(), "Retreiving file information... please wait.");
    EXPECT_EQ(Wizard().lblSource->text().toStdString(), "Source: /srv/updates/a.bin");
    EXPECT_EQ(Wizard().ProgressCurrentFile->maximum(), 100);
    engine->SetHideFileLocation(true);
    Wizard().ShowFileStart("/srv/updates/a.bin");
    EXPECT_EQ(Wizard().lblSource->text().toStdString(), "");
}


// ---- Hand-over to the updater ------------------------------------------------------------------
// This test program carries a stand-in updater that records its arguments beside the
// installation information file.

class LaunchUpdaterTest : public CheckTest {
protected:
    // OnLaunchUpdater is cleared so the updater is really written and started. With no messages
    // and no restart warning, no question stops the run.
    void SetUp() override
    {
        CheckTest::SetUp();
        engine->OnLaunchUpdater = nullptr;
        engine->SetShowMessages(0);
        engine->SetWarnOnRestart(false);
        engine->SetLaunchParams("--again now");
        // /quiet from the server information and --again now from the program end up as the last
        // two arguments.
        WriteServer("1.02.00", {{"a.bin", "a"}}, TvlUpgradeMethod::umSelfUpgrade, true,
                    [](TvlServer& server) { server.ExtractParams = "/quiet"; });
    }
    Lines Arguments()
    {
        const std::string path = InfoPath() + ".args";
        for (int i = 0; i < 200 && !fs::exists(path); ++i)
            QThread::msleep(10);
        QThread::msleep(20);
        return FileLines(path);
    }
};

TEST_F(LaunchUpdaterTest, WritesTheUpdaterAndStartsItWithOneArgumentPerPiece)
{
    engine->CheckForUpdate(false);
    EXPECT_EQ(LogAfterCheckStart().back(), "Closing application.");
    // Executable path, information file and three flags come first. Then come the launch
    // parameters and the extract parameters, each as one argument with a leading +, even when it
    // holds a space.
    const Lines expected = {platform::ExecutablePath(), InfoPath(), "0", "1", "1", "+--again now", "+/quiet"};
    EXPECT_EQ(Arguments(), expected);
    const auto perms = fs::status(UpdateJob::UpdaterPath()).permissions();
    // Only the owner may read, write and run the written updater.
    EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(ReadFile(UpdateJob::UpdaterPath()),
              ReadFile(std::string(VELLUM_SOURCE_DIR) + "/tests/engine/data/fake-updater.sh"))
        << "the updater is the payload, byte for byte";
}

// The client agent sets how its product comes back once it knows whether it closed it.
TEST_F(LaunchUpdaterTest, TheHostMaySetItsRelaunchInOnLaunchUpdater)
{
    // Changes made in the callback still reach the arguments: +--updated appears, and the middle
    // flag turns 0 with LaunchApp off.
    engine->OnLaunchUpdater = [this](UpdateView*, bool&) {
        engine->SetLaunchParams("--updated");
        engine->SetLaunchApp(false);
    };
    engine->CheckForUpdate(false);
    const Lines expected = {platform::ExecutablePath(), InfoPath(), "0", "0", "1", "+--updated", "+/quiet"};
    EXPECT_EQ(Arguments(), expected);
}

TEST_F(LaunchUpdaterTest, VetoWritesAndStartsNothing)
{
    // Setting launch to false vetoes the hand-over: neither the launch nor the closing is logged,
    // and no updater file is written.
    engine->OnLaunchUpdater = [](UpdateView*, bool& launch) { launch = false; };
    engine->CheckForUpdate(false);
    const Lines log = LogAfterCheckStart();
    EXPECT_EQ(log.back(), "Updater not started: the host stopped the hand-over.");
    EXPECT_EQ(std::count(log.begin(), log.end(), "Launching updater."), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Closing application."), 0);
    EXPECT_FALSE(fs::exists(UpdateJob::UpdaterPath()));
    // Gives a started updater time to write its arguments; none appear.
    QThread::msleep(100);
    EXPECT_FALSE(fs::exists(InfoPath() + ".args"));
}

TEST_F(LaunchUpdaterTest, UpdaterThatCannotBeWrittenIsNotStarted)
{
    // Something that is not our updater occupies its path and cannot be replaced.
    fs::create_directories(UpdateJob::UpdaterPath());
    WriteFile(UpdateJob::UpdaterPath() + "/planted", "x");
    engine->CheckForUpdate(false);
    const Lines log = LogAfterCheckStart();
    // The hand-over fails after the information file was made. The log's last lines are its
    // success, then the failure, then the deletion of a.bin.
    EXPECT_EQ(log[log.size() - 3], "Installation information file created successfully.");
    EXPECT_EQ(log[log.size() - 2].rfind("Updater not started: ", 0), 0u) << log[log.size() - 2];
    EXPECT_EQ(log.back(), "Deleting: " + tmp + "a.bin");
    QThread::msleep(100);
    EXPECT_FALSE(fs::exists(InfoPath() + ".args"));
    // Nothing of the update stays to be read back or fetched from.
    EXPECT_FALSE(fs::exists(InfoPath()));
    EXPECT_FALSE(fs::exists(tmp + "a.bin"));
    EXPECT_FALSE(fs::exists(tmp + "update_01.vli.ver"));
    // Clears the planted folder so it stays out of later tests.
    fs::remove_all(UpdateJob::UpdaterPath());
}

}  // namespace
}  // namespace vellum::test
