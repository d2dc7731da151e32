// A new user's first project, from the Start page to the files on disk, and the agent written
// beside it reporting that configuration.
#include <QDialog>
#include <QProcess>
#include <QTimer>
#include <sys/stat.h>

#include "model/TvlClient.h"
#include "platform/Payloads.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "WindowFixture.h"

namespace vellum::test {
namespace {

// `-1` means the program did not finish or did not exit normally.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Waits up to 20 seconds; on timeout the result keeps its defaults of `-1` and empty output.
RunResult RunProgram(const std::string& program, const QStringList& arguments = {})
{
    QProcess process;
    process.start(QString::fromStdString(program), arguments);
    if (!process.waitForFinished(20000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

class FreshUserTest : public WindowTest {
protected:
    // Add on the Agent page opens the client file dialog; the user types the location and saves.
    void AddEntryThroughTheDialog(const QString& location)
    {
        // The timer is queued before the click because the click blocks in the modal dialog; it
        // fires inside that dialog's loop. The `ASSERT` only leaves the lambda.
        QTimer::singleShot(0, [location] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* path = dialog->findChild<QLineEdit*>("tEdit3");
            // Selecting all first makes the typed location replace any default text.
            path->selectAll();
            QTest::keyClicks(path, location);
            QTest::mouseClick(dialog->findChild<QPushButton*>("Button2"), Qt::LeftButton);
        });
        Click("btnAddClientFile");
    }

    void SaveMyAppProject()
    {
        Click("btnNext");  // Start -> Product: a new project
        QTest::keyClicks(Find<QLineEdit>("eProduct1"), "My App");
        QTest::keyClicks(Find<QLineEdit>("eProduct2"), "MyApp.exe");
        QTest::keyClicks(Find<QLineEdit>("eProduct3"), "2.0.1");
        QTest::keyClicks(Find<QLineEdit>("eProduct4"), "2026-12-15 09:30:00");
        Click("btnNext");
        AddEntryThroughTheDialog("updates.example.com/myapp/");
        ASSERT_EQ(window->Client().InfoFiles.Count(), 1);
        // Next is clicked until page 8; the next Next is Finish, which asks for the save path
        // answered just below.
        while (window->CurrentPage() < 8)
            Click("btnNext");
        prompter.pathAnswers.push_back((ManagerDir() / "MyApp.dat").string());
        Click("btnNext");  // Finish
        // The project's signing key is made at this first save and said so before the end.
        const std::vector<std::string> messages = Messages();
        ASSERT_EQ(messages.size(), 2u);
        // `rfind` from position 0 returning 0 checks that the message starts with this text.
        ASSERT_EQ(messages[0].rfind("A signing key was made for this project:", 0), 0u) << messages[0];
        ASSERT_EQ(messages[1], "Vellum files saved.");
    }
};

TEST_F(FreshUserTest, OneEntrySavedThroughFinishGivesARunningAgent)
{
    SaveMyAppProject();

    const auto out = ManagerDir() / "MyApp";
    EXPECT_TRUE(std::filesystem::is_regular_file(ManagerDir() / "MyApp.dat"));
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "vl.inf"));
    struct stat st {};
    ASSERT_EQ(::stat((out / "vl.exe").c_str(), &st), 0);
    // The agent must be written with the owner's execute bit set, or it could not be run below.
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);

    ScopedEnv ownFolder("VELLUM_APP_DIR", nullptr);  // the agent reads the vl.inf beside itself
    RunResult agent = RunProgram((out / "vl.exe").string(), {"--status"});
    EXPECT_EQ(agent.exitCode, 0) << agent.err;
    for (const char* shown : {"Product: My App", "Executable: MyApp.exe", "Schedule: schStart", "Entries: 1",
                              "myapp_01.inf: http://updates.example.com/myapp/ port 80, byDate, version 2.0.1, "
                              "date 2026-12-15 09:30:00"})
        EXPECT_NE(agent.out.find(shown), std::string::npos) << shown << " not in:\n" << agent.out;
}

TEST_F(FreshUserTest, TheStreamToolShowsTheEnteredValues)
{
    // The tool's path comes from the build; the test is skipped when the tool was not built.
    const std::string tool = VELLUM_BINARY_DIR "/tools/vlstream";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << "vlstream is not built";
    SaveMyAppProject();

    RunResult dump = RunProgram(tool, {"dump", QString::fromStdString((ManagerDir() / "MyApp" / "vl.inf").string())});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    for (const char* shown : {"My App", "MyApp.exe", "myapp_01.inf", "updates.example.com/myapp/", "2.0.1",
                              "2026-12-15 09:30:00"})
        EXPECT_NE(dump.out.find(shown), std::string::npos) << shown << " not in:\n" << dump.out;
}

TEST(AgentTest, AnUnreadableConfigurationEndsItWithTheReason)
{
    // The agent's bytes come from the manager's payloads; an empty result means there is nothing
    // to run.
    const auto agent = platform::FindPayload("VL", "EXE");
    ASSERT_FALSE(agent.empty());
    struct Case {
        const char* what;
        std::optional<std::string> config;  // vl.inf beside the agent; nullopt: none
        const char* reason;
    };
    const Case cases[] = {
        {"no vl.inf", std::nullopt, "no client configuration"},
        {"not a stream", "garbage", "Invalid stream format"},
    };
    ScopedEnv ownFolder("VELLUM_APP_DIR", nullptr);  // the agent reads the vl.inf beside itself
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        WriteFile(folder.path() / "vl.exe", std::string(agent.begin(), agent.end()));
        // Bytes written by `WriteFile` are not executable, so owner execute is added before
        // running.
        std::filesystem::permissions(folder.path() / "vl.exe", std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
        if (c.config)
            WriteFile(folder.path() / "vl.inf", *c.config);
        RunResult run = RunProgram(folder.file("vl.exe"), {"--status"});
        // Each broken configuration must end the agent with a nonzero code and the reason on
        // stderr.
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace vellum::test
