// The Server Files and Finish pages in the real window: the instructions as the Finish page
// holds them, the Finish rule, and the Server Files page fed by the Agent page's entries.
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextBlock>
#include <QTextEdit>

#include <QDialog>
#include <QTimer>

#include "manager/pages/AgentPage.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "platform/SaveModelFile.h"
#include "support/TempFolder.h"
#include "WindowFixture.h"

namespace vellum::test {
namespace {

class ServerPagesTest : public WindowTest {
protected:
    void AddEntry(const std::string& name, const std::string& prefix, const std::string& url, int port = 0)
    {
        manager::AgentPage& list = window->agentPage();  // built before the entry, which it then lists
        TInfoFile& entry = window->Client().InfoFiles.Add();
        entry.FileName = name;
        entry.URLPrefix = prefix;
        entry.URL = url;
        entry.Port = port;
        list.LoadFrom(window->Client());
    }
    void Select(int row)
    {
        auto* list = Find<QTableView>("GridView2");
        list->setCurrentIndex(list->model()->index(row, 0));
    }

    // The server update of entry `name`, written where the manager keeps it for `exe`.
    void WriteUpdate(const std::string& exe, const std::string& name, const std::string& protocol,
                     const std::string& path, const std::vector<std::string>& files, int port = 0)
    {
        TvlServer update;
        update.Protocol = protocol;
        update.FilePath = path;
        update.Port = port;
        for (const std::string& file : files)
            update.ServerFiles.Add().FileName = file;
        std::filesystem::create_directories(OutputFolder(exe));
        platform::SaveModelFile(OutputFolder(exe) / name, update);
    }

    static std::filesystem::path OutputFolder(const std::string& exe)
    {
        return ManagerDir() / std::filesystem::path(exe).stem();
    }

    // These tests hold the instructions of a project that does not sign its updates (a new
    // project signs: SigningTest has the lines that adds).
    void NoSigning()
    {
        ClickLink(8);
        Find<QCheckBox>("cbSign")->setChecked(false);
    }

    // The design's example: My Tool, one entry served from a folder.
    void Example()
    {
        BeginProject();
        EnterProduct("My Tool", "mytool.exe", "1.0", "2026-12-15 10:00:00");
        NoSigning();
        AddEntry("mytool_01.inf", "file:", "x:\\upd\\");
        WriteUpdate("mytool.exe", "mytool_01.inf", "file:", "x:\\upd\\files\\", {"a.dll", "b.dat"});
    }

    QTextEdit* Instructions() const { return Find<QTextEdit>("RichEdit1"); }

    std::vector<std::string> InstructionLines() const
    {
        std::vector<std::string> lines;
        for (const QString& line : Instructions()->toPlainText().split('\n'))
            lines.push_back(line.toStdString());
        return lines;
    }

    // The bold runs of line `number` (1-based), in order.
    std::vector<std::string> BoldRuns(int number) const
    {
        std::vector<std::string> runs;
        const QTextBlock block = Instructions()->document()->findBlockByNumber(number - 1);
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontWeight() >= QFont::Bold)
                runs.push_back(it.fragment().text().toStdString());
        return runs;
    }
};

TEST_F(ServerPagesTest, TheFinishPageHoldsTheTwentyLinesOfTheExample)
{
    Example();
    ClickLink(8);

    const std::string folder = OutputFolder("mytool.exe").string();
    const std::vector<std::string> expected = {
        "Vellum Instructions",
        "",
        "Application: My Tool",
        "",
        "Place the following files in the same directory as mytool.exe on the client computer:",
        "   - vl.exe",
        "   - vl.inf",
        "",
        "Place mytool_01.inf in the following directory on your server: ",
        "   - file:x:\\upd\\",
        "",
        "Place the following update files in x:\\upd\\files\\ on your server:",
        "   - a.dll",
        "   - b.dat",
        "",
        "All files can be found in this directory:",
        "   - " + folder,
        "",
        "To check for updates and to launch mytool.exe simply call vl.exe.",
        "",
    };
    EXPECT_EQ(InstructionLines(), expected);

    const struct {
        int line;
        std::vector<std::string> bold;
    } boldRuns[] = {
        {1, {"Vellum Instructions"}}, {3, {"My Tool"}},           {5, {"mytool.exe"}},
        {9, {"mytool_01.inf"}},       {12, {"x:\\upd\\files\\"}}, {19, {"mytool.exe", "vl.exe."}},
        {6, {}},                      {17, {}},
    };
    for (const auto& c : boldRuns) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(BoldRuns(c.line), c.bold);
    }

    EXPECT_TRUE(Instructions()->isReadOnly());
    EXPECT_EQ(Instructions()->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(Find<QPushButton>("btnNext")->isEnabled());
}

TEST_F(ServerPagesTest, WithLaunchOffTheLastLineOnlyChecks)
{
    Example();
    ClickLink(4);
    Find<QCheckBox>("cbLaunchApp")->setChecked(false);
    ClickLink(8);
    const std::vector<std::string> lines = InstructionLines();
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[18], "To check for updates to mytool.exe simply call vl.exe.");
}

TEST_F(ServerPagesTest, FinishNeedsEveryProductFieldButTheInstructionsAreWhole)
{
    struct Case {
        const char* field;
        const char* value;
        bool finish;
        std::size_t lines;
    };
    const Case cases[] = {
        {"eProduct4", "", false, 20},  // no date stamp: the instructions are whole all the same
        {"eProduct3", "", false, 20},
        {"eProduct2", "", false, 3},  // no executable: only the head
        {"eProduct4", " ", true, 20},  // a blank is a character
        {"eProduct1", "", true, 20},   // the title is not needed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "='" + c.value + "'");
        ClickLink(0);
        Example();
        SetText(c.field, c.value);
        ClickLink(8);
        EXPECT_EQ(Find<QPushButton>("btnNext")->isEnabled(), c.finish);
        EXPECT_EQ(InstructionLines().size(), c.lines);
    }
}

TEST_F(ServerPagesTest, EntriesWithoutOrWithABadFileAreToldApart)
{
    ClickLink(1);
    EnterProduct("T", "t.exe", "1", "d");
    NoSigning();
    AddEntry("none.inf", "http:", "a/");
    AddEntry("bad.inf", "http:", "b/");
    std::filesystem::create_directories(OutputFolder("t.exe"));
    WriteFile(OutputFolder("t.exe") / "bad.inf", "garbage");

    ClickLink(8);
    const std::vector<std::string> lines = InstructionLines();
    ASSERT_EQ(lines.size(), 8u + 6u + 2u + 5u);
    EXPECT_EQ(lines[14].rfind("The server information file bad.inf could not be read: ", 0), 0u) << lines[14];
    EXPECT_GT(lines[14].size(), std::string("The server information file bad.inf could not be read: ").size());
    EXPECT_EQ(lines[16], "All files can be found in this directory:");
    // The Finish page says it in the text; it shows no error box.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ServerPagesTest, TheServerFilesPageListsTheAgentPagesEntries)
{
    ClickLink(1);
    EnterProduct("T", "t.exe", "1", "d");
    AddEntry("t_01.inf", "http:", "a/");
    AddEntry("t_02.inf", "http:", "b/");
    WriteUpdate("t.exe", "t_01.inf", "ftp:", "ftp.example.com/t/", {"t.exe"});
    ClickLink(7);

    auto* list = Find<QTableView>("GridView2");
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), "t_02.inf");
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_EQ(window->focusWidget(), list);
    EXPECT_TRUE(Find<QPushButton>("btnServerFileSetup")->isEnabled());
    EXPECT_EQ(Find<QLabel>("elFileDir")->text(), "ftp://ftp.example.com/t/");

    // A new project (the changes not saved) empties the page.
    ClickLink(0);
    prompter.messageAnswers = {platform::MsgResult::No};
    ClickLink(1);
    ClickLink(7);
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_FALSE(Find<QPushButton>("btnServerFileSetup")->isEnabled());
    EXPECT_EQ(Find<QLabel>("elFileDir")->text(), "");
}

TEST_F(ServerPagesTest, AnUpdateSetUpInTheDialogShowsOnBothPages)
{
    ClickLink(1);
    EnterProduct("My App", "MyApp.exe", "1.01", "2026-12-15 10:00:00");
    NoSigning();
    AddEntry("myapp_01.inf", "http:", "updates.example.com/myapp/");
    AddEntry("myapp_02.inf", "http:", "updates.example.com/other/");
    ClickLink(7);
    Select(1);
    Select(0);

    // The user goes through the four pages of the dialog and finishes it.
    std::string nameShown;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto edit = [dialog](const char* name) { return dialog->findChild<QLineEdit*>(name); };
        auto next = [dialog] { QTest::mouseClick(dialog->findChild<QPushButton*>("btnNext"), Qt::LeftButton); };
        nameShown = dialog->findChild<QLabel*>("lblFName1")->text().toStdString();
        dialog->findChild<QComboBox*>("cbLocation1")->setCurrentText(" http:");
        edit("tEdit3")->setText("updates.example.com/myapp/files");
        next();
        for (const char* file : {"MyApp.exe", "readme.txt"}) {
            edit("eFiles1")->setText(file);
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnFilesAdd"), Qt::LeftButton);
        }
        next();
        edit("eVersion2")->setText("1.01");
        next();
        next();  // Finish
    });
    Click("btnServerFileSetup");

    EXPECT_EQ(nameShown, "myapp_01.inf");
    EXPECT_TRUE(std::filesystem::exists(OutputFolder("MyApp.exe") / "myapp_01.inf"));
    EXPECT_EQ(Find<QTableView>("GridView2")->currentIndex().row(), 0);
    EXPECT_EQ(Find<QLabel>("lblUpdateMethod")->text(), "Self Upgrade");
    EXPECT_EQ(Find<QLabel>("elFileDir")->text(), "http://updates.example.com/myapp/files/");
    EXPECT_EQ(Find<QLabel>("lblVerNum")->text(), "1.01");
    EXPECT_EQ(Find<QPlainTextEdit>("reFileList")->toPlainText(), "MyApp.exe\nreadme.txt");

    // The other entry still has nothing, right after the one just written.
    Select(1);
    EXPECT_EQ(Find<QLabel>("elFileDir")->text(), "");
    EXPECT_EQ(Find<QPlainTextEdit>("reFileList")->toPlainText(), "");

    ClickLink(8);
    const std::vector<std::string> lines = InstructionLines();
    const std::vector<std::string> block(lines.begin() + 14, lines.begin() + 18);
    EXPECT_EQ(block, (std::vector<std::string>{
                         "Place the following update files in http://updates.example.com/myapp/files/ on your server:",
                         "   - MyApp.exe",
                         "   - readme.txt",
                         "",
                     }));
    EXPECT_EQ(lines[18], "All files can be found in this directory:");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ServerPagesTest, EveryShownLocationCarriesAPortThatIsNotTheProtocols)
{
    struct Case {
        const char* protocol;
        int port;
        std::string folder;  // "127.0.0.1/myapp/" as a publisher reads it
    };
    const Case cases[] = {
        {"http:", 27843, "http://127.0.0.1:27843/myapp/"},
        {"http:", 80, "http://127.0.0.1/myapp/"},
        {"https:", 443, "https://127.0.0.1/myapp/"},
        {"ftp:", 2121, "ftp://127.0.0.1:2121/myapp/"},
        {"file:", 27843, "/srv/myapp/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.protocol) + std::to_string(c.port));
        SetUp();
        const bool file = std::string(c.protocol) == "file:";
        const std::string folder = file ? "/srv/myapp/" : "127.0.0.1/myapp/";
        BeginProject();
        EnterProduct("My App", "MyApp.exe", "1.01", "2026-12-15 10:00:00");
        NoSigning();
        AddEntry("myapp_01.inf", c.protocol, folder, c.port);
        WriteUpdate("MyApp.exe", "myapp_01.inf", c.protocol, folder + "files/", {"MyApp.exe"}, c.port);
        const std::string entryPlace = (file ? "file:" : "") + c.folder;

        ClickLink(7);
        const std::string fileDirectory = Find<QLabel>("elFileDir")->text().toStdString();
        ClickLink(8);
        const std::vector<std::string> lines = InstructionLines();
        // Nothing listens there: the check ends at once, its rows still name the place.
        auto* check = CheckDeployment();
        ASSERT_NE(check, nullptr);
        const auto rows = check->model().Rows();
        ASSERT_FALSE(rows.empty());

        const struct {
            const char* where;
            std::string shown, expected;
        } places[] = {
            {"Server Files: File Directory", fileDirectory, c.folder + "files/"},
            {"instructions: the entry's folder", lines[9], "   - " + entryPlace},
            {"instructions: the update's folder", lines[11],
             "Place the following update files in " + c.folder + "files/ on your server:"},
            {"Deployment Check: Location", rows[0].location, c.folder + "myapp_01.inf"},
        };
        for (const auto& place : places)
            EXPECT_EQ(place.shown, place.expected) << place.where;
    }
}

}  // namespace
}  // namespace vellum::test
