// Beginning, saving and opening projects through the main window: the files written, their bytes,
// and the pages filled again from them.
#include <QLabel>
#include <QTableWidget>
#include <QTimeEdit>
#include <sys/stat.h>

#include "manager/pages/AgentPage.h"
#include "manager/pages/ManagerMessages.h"
#include "model/ObjectStream.h"
#include "model/Scramble.h"
#include "model/TvlClient.h"
#include "platform/IniFile.h"
#include "platform/Payloads.h"
#include "support/TempFolder.h"
#include "WindowFixture.h"

namespace vellum::test {
namespace {

using platform::MsgKind;
using platform::MsgResult;

// The stamp of "abc.exe".
const char* const kAbcStamp = "{ 82B32-8F46-BB6F-8B78-5605F-B03B2-B99A4 }";

// Adds to the window fixture a way to add agent entries and a way to read the bytes that a save
// writes or should write.
class ProjectTest : public WindowTest {
protected:
    // An entry as the client file dialog leaves it, added to the project.
    void AddEntry(const std::string& fileName, const std::string& password = {})
    {
        manager::AgentPage& list = window->agentPage();  // built before the entry, which it then lists
        // The entry is added to the window's client configuration and filled as the client file
        // dialog leaves it, with the fixed URL, port, version and date.
        TInfoFile& entry = window->Client().InfoFiles.Add();
        entry.FileName = fileName;
        entry.URL = "updates.example.com/app/";
        entry.Port = 80;
        entry.VersionNumber = "1.2.3";
        entry.VersionDate = "2026-12-15 10:00:00";
        // An empty password means the entry has no login. Either way the password is stored
        // scrambled.
        entry.Login = !password.empty();
        entry.Password = ScrambleText(password);
        // The list is reloaded from the client, so the new entry appears as a row.
        list.LoadFrom(window->Client());
    }


    // The whole file as bytes, for exact comparison with an expected stream or INI text.
    static std::string Bytes(const std::filesystem::path& path) { return ReadFile(path); }
    static std::string StreamOf(const TvlClient& client)
    {
        // Serializes a client exactly as a save writes vl.inf, so a test can build the expected
        // file from a TvlClient.
        auto bytes = WriteObjectStream(client);
        return {bytes.begin(), bytes.end()};
    }
};

// What the first project after start writes when only the product and one entry are entered.
void FillExpectedDefaultClient(TvlClient& c)
{
    // The default custom messages are copied in their order.
    const auto& texts = manager::DefaultMessages();
    c.MsgStrs.assign(texts.begin(), texts.end());
    c.AutoCheckDelay = 2000;
    // Ask-upgrade and prompt-cancel are the only messages shown by default.
    c.ShowMessages = Bit(TvlShowMessage::mAskUpgrade) | Bit(TvlShowMessage::mPromptCancel);
    c.ProxyPort = 8080;
    c.ProxyBypass = "127.0.0.1,";
    c.CacheOptions = Bit(TvlCacheOption::coReloadIfNoExpireInformation) | Bit(TvlCacheOption::coReloadUpdatedObjects) |
                     Bit(TvlCacheOption::coCreateTempFilesIfCantCache);
    c.InternetOptions = Bit(TvlInternetOption::ioKeepConnection);
    c.ThreadPriority = TThreadPriority::tpNormal;
    c.TransferBufferSize = 4096;
    c.WarnOnCancel = true;
    c.CreateBackup = false;
    c.TrayIcon = false;
    c.CheckSecurityCode = true;
    // The stamp that the first save derives from the executable name abc.exe.
    c.SecurityCode = kAbcStamp;
    c.AppName = "My Application";
    c.AppFile = "abc.exe";
    c.Schedule = TvlSchedule::schStart;
    c.CheckDay = TvlDay::Monday;
    // CheckTime is a fraction of a day: 2.0 / 24 is 02:00.
    c.CheckTime = 2.0 / 24;
    // One entry, as AddEntry("abc_01.inf") leaves it, with no login.
    TInfoFile& entry = c.InfoFiles.Add();
    entry.FileName = "abc_01.inf";
    entry.URL = "updates.example.com/app/";
    entry.Port = 80;
    entry.VersionNumber = "1.2.3";
    entry.VersionDate = "2026-12-15 10:00:00";
}

TEST_F(ProjectTest, FirstSaveWritesTheDefaultsTheAgentAndTheSixKeys)
{
    NewProject("abc.exe");
    AddEntry("abc_01.inf");
    // Finish saves, and the save dialog is answered with abc.dat in the manager's folder.
    Finish((ManagerDir() / "abc.dat").string());

    // The save dialog proposes the product's name in the manager's folder.
    ASSERT_GE(prompter.asked.size(), 2u);
    EXPECT_EQ(prompter.asked[0].what, "save");
    EXPECT_EQ(prompter.asked[0].text, (ManagerDir() / "abc.dat").string());
    // A new project signs its updates: its key is made at this first save, and said so first.
    ASSERT_EQ(prompter.asked.size(), 3u);
    EXPECT_EQ(prompter.asked[1].text.rfind("A signing key was made for this project:\n" +
                                               (ManagerDir() / "abc.key").string() + "\n", 0),
              0u);
    EXPECT_EQ(prompter.asked[2].text, "Vellum files saved.");
    EXPECT_EQ(prompter.asked[2].kind, MsgKind::Information);

    // The output folder is named after the executable without its extension.
    const auto out = ManagerDir() / "abc";
    TvlClient expected;
    FillExpectedDefaultClient(expected);
    // vl.inf must equal, byte for byte, the stream of the expected defaults plus the one entry.
    EXPECT_EQ(Bytes(out / "vl.inf"), StreamOf(expected));

    // vl.exe is the payload stored as "VL" of kind "EXE", copied unchanged, and it must be
    // executable by its owner.
    const auto agent = platform::FindPayload("VL", "EXE");
    ASSERT_FALSE(agent.empty());
    EXPECT_EQ(Bytes(out / "vl.exe"), std::string(agent.begin(), agent.end()));
    struct stat st {};
    ASSERT_EQ(::stat((out / "vl.exe").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);

    // The project file is written with CR LF line ends, in the sections Product, Directory and
    // Signing, with Path naming the output folder.
    EXPECT_EQ(Bytes(ManagerDir() / "abc.dat"),
              "[Product]\r\nTitle=My Application\r\nFilename=abc.exe\r\nVersion=1.2.3\r\n"
              "Datestamp=2026-12-15 10:00:00\r\n[Directory]\r\nPath=" +
                  out.string() + "\r\nClientFile=vl.inf\r\n[Signing]\r\nOn=1\r\n");

    // A save ends with a new project on the Start page.
    EXPECT_EQ(window->CurrentPage(), 0);
    // After the save the window holds a new project again: Start with the new-project choice,
    // unchanged, unnamed and without entries.
    EXPECT_TRUE(Find<QRadioButton>("RadioButton1")->isChecked());
    EXPECT_FALSE(window->Modified());
    EXPECT_TRUE(window->ProjectFileName().empty());
    EXPECT_EQ(Text("eProduct2"), "");
    EXPECT_EQ(window->Client().InfoFiles.Count(), 0);
}

TEST_F(ProjectTest, SavingOverAnExistingProjectKeepsItsOtherLines)
{
    const auto project = ManagerDir() / "abc.dat";
    // The existing file has a comment line, an unknown Owner key in Product, and an Extra section.
    WriteFile(project, "; notes\r\n[Product]\r\nTitle=Old\r\nOwner=me\r\n[Extra]\r\nKey=Value\r\n");
    NewProject("abc.exe");
    Finish(project.string());

    // Title is replaced where it stood. New Product keys follow Owner, and the new Directory and
    // Signing sections follow Extra at the end, while the comment and Extra stay.
    EXPECT_EQ(Bytes(project), "; notes\r\n[Product]\r\nTitle=My Application\r\nOwner=me\r\nFilename=abc.exe\r\n"
                              "Version=1.2.3\r\nDatestamp=2026-12-15 10:00:00\r\n[Extra]\r\nKey=Value\r\n"
                              "[Directory]\r\nPath=" +
                                  (ManagerDir() / "abc").string() + "\r\nClientFile=vl.inf\r\n"
                                  "[Signing]\r\nOn=1\r\n");
}

TEST_F(ProjectTest, EverySaveAsksForTheProjectFileAgain)
{
    // Two new projects are saved to the same path, one after the other.
    for (int round = 0; round < 2; ++round) {
        NewProject("abc.exe");
        Finish((ManagerDir() / "abc.dat").string());
    }
    int asked = 0;
    for (const auto& q : prompter.asked)
        asked += q.what == "save";
    // Each save opened the save dialog, even though the path was the same.
    EXPECT_EQ(asked, 2);
}

TEST_F(ProjectTest, CancellingTheSaveDialogWritesNothing)
{
    NewProject("abc.exe");
    // nullopt cancels the save dialog.
    Finish(std::nullopt);
    // Nothing is written and nothing is said. The window stays on Finish with the project still
    // changed.
    EXPECT_FALSE(std::filesystem::exists(ManagerDir() / "abc"));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(window->CurrentPage(), 8);
    EXPECT_TRUE(window->Modified());
}

// A save that is refused or fails forgets the path it was given: the next Finish, or the Yes of
// the Start page's question, opens the save dialog again, and a good place then saves.
TEST_F(ProjectTest, AFailedSaveForgetsItsPathAndTheNextSaveAsksAgain)
{
    struct Case {
        const char* what;
        std::string failingPath;
        std::string errorStart;
        bool fromStartPage;  // saved again through the Start page's question, else by Finish
    };
    // A path inside the output folder abc is refused. A path in a folder that does not exist fails
    // to write.
    const std::string inside = (ManagerDir() / "abc" / "abc.dat").string();
    const std::string missing = (ManagerDir() / "missing" / "abc.dat").string();
    const std::string good = (ManagerDir() / "good.dat").string();
    const Case cases[] = {
        {"refused in the output folder, then Finish", inside, "The project file " + inside + " is in the output folder", false},
        {"refused in the output folder, then Yes on the Start page", inside, "The project file " + inside, true},
        {"failed to write, then Finish", missing, "Unable to write to " + missing, false},
        {"failed to write, then Yes on the Start page", missing, "Unable to write to " + missing, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from Start and an empty manager folder, so no file from an earlier case
        // is left behind.
        ClickLink(0);
        for (const auto& entry : std::filesystem::directory_iterator(ManagerDir()))
            std::filesystem::remove_all(entry.path());
        NewProject("abc.exe");
        prompter.asked.clear();
        Finish(c.failingPath);
        ASSERT_FALSE(Messages().empty());
        // rfind at position 0 checks that the last message begins with the expected error.
        EXPECT_EQ(Messages().back().rfind(c.errorStart, 0), 0u) << Messages().back();
        ASSERT_TRUE(window->Modified());

        // The good path answers the second save dialog.
        prompter.pathAnswers.push_back(good);
        if (c.fromStartPage) {
            ClickLink(0);
            // Leaving Start for Product asks the close question, and Yes saves the changed
            // project.
            prompter.messageAnswers.push_back(MsgResult::Yes);  // save the changes
            ClickLink(1);
        } else {
            Click("btnNext");  // still on the Finish page
        }
        // Two save dialogs are counted: the one that failed and the one asked again.
        int saveDialogs = 0;
        for (const auto& q : prompter.asked)
            saveDialogs += q.what == "save";
        EXPECT_EQ(saveDialogs, 2) << "asked again";
        EXPECT_TRUE(std::filesystem::is_regular_file(good));
        // The good project file records the output folder abc, so the save went through
        // completely.
        EXPECT_EQ(platform::ReadIniValue(good, "Directory", "Path"), (ManagerDir() / "abc").string());
        EXPECT_FALSE(window->Modified());
    }
}

TEST_F(ProjectTest, OutputFolderFollowsTheExecutableName)
{
    struct Case {
        const char* exe;
        std::string path;  // the Path key
    };
    // The extension is stripped case-insensitively, and only the last one is removed. A name
    // without an extension is kept whole. An empty name gives the manager's folder with a trailing
    // separator.
    const Case cases[] = {
        {"Tool.EXE", (ManagerDir() / "Tool").string()},
        {"my.app.exe", (ManagerDir() / "my.app").string()},
        {"runme", (ManagerDir() / "runme").string()},
        {"", ManagerDir().string() + "/"},  // the manager's folder itself keeps its separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exe);
        ClickLink(0);
        NewProject(c.exe);
        // Without a name the output folder is the manager's own, where the project file and
        // so its signing key lie: such a project is saved only unsigned (SigningTest).
        if (std::string(c.exe).empty()) {
            ClickLink(8);
            Find<QCheckBox>("cbSign")->setChecked(false);
        }
        // Every case saves to the same p.dat, which is overwritten each time.
        prompter.pathAnswers.push_back((ManagerDir() / "p.dat").string());
        // SaveProject is called directly, because Finish stays disabled without an executable
        // name.
        window->SaveProject();  // what Finish does; Finish itself needs a name
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(c.path) / "vl.inf"));
        EXPECT_EQ(platform::ReadIniValue((ManagerDir() / "p.dat").string(), "Directory", "Path"), c.path);
    }
}

TEST_F(ProjectTest, ABadWholeNumberStopsTheSaveBeforeAnyFile)
{
    struct Case {
        int page;
        const char* field;
        const char* text;
    };
    // Letters, a fraction and an empty field are all rejected as whole numbers.
    const Case cases[] = {{4, "eProxyPort", "80x"}, {5, "neDelay", "1.5"}, {4, "eProxyPort", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.text);
        ClickLink(0);
        NewProject("abc.exe");
        ClickLink(c.page);
        SetText(c.field, c.text);
        prompter.asked.clear();
        // The integer check comes before any file is written: no output folder and no project file
        // exist afterwards.
        Finish((ManagerDir() / "abc.dat").string());

        ASSERT_FALSE(Messages().empty());
        EXPECT_EQ(Messages().back(), "'" + std::string(c.text) + "' is not a valid integer value");
        EXPECT_EQ(prompter.asked.back().kind, MsgKind::Error);
        EXPECT_FALSE(std::filesystem::exists(ManagerDir() / "abc"));
        EXPECT_FALSE(std::filesystem::exists(ManagerDir() / "abc.dat"));
        EXPECT_TRUE(window->Modified());
        // The window stays on Finish and keeps both the product and the bad text, so the user can
        // correct it.
        EXPECT_EQ(window->CurrentPage(), 8);
        EXPECT_EQ(Text("eProduct2"), "abc.exe");
        EXPECT_EQ(Text(c.field), c.text);
    }
}

TEST_F(ProjectTest, WriteFailuresStopTheSaveWithTheirMessage)
{
    // The output folder cannot be made: a file has its name.
    NewProject("abc.exe");
    // A plain file named abc blocks the output folder. The error names vl.inf, the first file
    // written.
    WriteFile(ManagerDir() / "abc", "in the way");
    Finish((ManagerDir() / "abc.dat").string());
    EXPECT_EQ(Messages().back(), "Cannot create file " + (ManagerDir() / "abc" / "vl.inf").string());
    EXPECT_FALSE(std::filesystem::exists(ManagerDir() / "abc.dat"));
    EXPECT_TRUE(window->Modified());

    // The agent cannot be written: a folder has its name. The project file is not written.
    std::filesystem::remove(ManagerDir() / "abc");
    // A non-empty folder named vl.exe cannot be replaced by the agent file.
    std::filesystem::create_directories(ManagerDir() / "abc" / "vl.exe" / "in the way");
    ClickLink(0);
    NewProject("abc.exe");
    Finish((ManagerDir() / "abc.dat").string());
    EXPECT_EQ(Messages().back(), "Cannot create file " + (ManagerDir() / "abc" / "vl.exe").string());
    EXPECT_FALSE(std::filesystem::exists(ManagerDir() / "abc.dat"));
    EXPECT_TRUE(window->Modified());
    EXPECT_EQ(window->CurrentPage(), 8);
    // The blocking folder is removed so the last case can write the output folder.
    std::filesystem::remove_all(ManagerDir() / "abc");

    // The project file's folder does not exist: vl.inf and vl.exe are written, the project is not.
    ClickLink(0);
    NewProject("abc.exe");
    const std::string project = (ManagerDir() / "missing" / "abc.dat").string();
    Finish(project);
    // vl.inf and vl.exe exist although the project file failed, so the client file and the agent
    // are written before the project file.
    EXPECT_EQ(Messages().back(), "Unable to write to " + project);
    EXPECT_TRUE(std::filesystem::exists(ManagerDir() / "abc" / "vl.inf"));
    EXPECT_TRUE(std::filesystem::exists(ManagerDir() / "abc" / "vl.exe"));
    EXPECT_TRUE(window->Modified());
    EXPECT_EQ(window->CurrentPage(), 8);
}

TEST_F(ProjectTest, ReopeningRestoresEveryPage)
{
    NewProject("abc.exe");
    AddEntry("abc_01.inf", "entry secret");
    AddEntry("abc_02.inf");
    ClickLink(3);
    Find<QRadioButton>("rbSchedule3")->click();
    // Index 5 is Saturday, since the day list begins with Monday.
    Find<QComboBox>("cbSchedule1")->setCurrentIndex(5);  // Saturday
    Find<QTimeEdit>("tpSchedule1")->setTime(QTime(7, 30));
    ClickLink(4);
    Find<QComboBox>("cbMode")->setCurrentIndex(1);
    Find<QComboBox>("cbAccessType")->setCurrentIndex(2);
    Find<QCheckBox>("cbMsgPromptUpdate")->setChecked(false);
    Find<QCheckBox>("cbMsgNoFile")->setChecked(true);
    Find<QCheckBox>("cbCreateBackup")->setChecked(true);
    Find<QCheckBox>("cbTrayIcon")->setChecked(true);
    Find<QCheckBox>("cbCheckSecurity")->setChecked(false);
    SetText("eLaunchParams", "-quiet \"C:\\x y\"");
    SetText("eProxyServer", "proxy.example.com");
    SetText("eProxyPort", "3128");
    SetText("eProxyUser", "me");
    SetText("eProxyPassword", " Z\x01 pass ");  // the key byte and surrounding blanks survive
    ClickLink(5);
    Find<QCheckBox>("cbInternet3")->setChecked(true);
    Find<QCheckBox>("cbCache1")->setChecked(true);
    SetText("neDelay", "1500");
    Find<QComboBox>("cbThread")->setCurrentIndex(2);
    ClickLink(6);
    // Row 25 of the message grid is given a custom text that must come back after the reopen.
    Find<QTableWidget>("GridView3")->item(25, 0)->setText("Version %s is out.");
    const auto project = ManagerDir() / "abc.dat";
    Finish(project.string());
    // The first save's vl.inf is kept for comparison with the save after the reopen.
    const std::string firstSave = Bytes(ManagerDir() / "abc" / "vl.inf");

    // In a window started anew, whose pages are built only as they are shown after the open.
    window = std::make_unique<manager::TForm1>(prompter);
    window->show();
    Open(project);
    ASSERT_EQ(window->CurrentPage(), 1);
    EXPECT_EQ(window->ProjectFileName(), project.string());
    EXPECT_FALSE(window->Modified());
    EXPECT_EQ(Text("eProduct1"), "My Application");
    EXPECT_EQ(Text("eProduct2"), "abc.exe");
    EXPECT_EQ(Text("eProduct3"), "1.2.3");
    EXPECT_EQ(Text("eProduct4"), "2026-12-15 10:00:00");
    // Both entries return, and row 1 holds the second one.
    EXPECT_EQ(window->agentPage().RowCount(), 2);
    EXPECT_EQ(window->agentPage().RowText(1), "abc_02.inf");
    ClickLink(3);
    EXPECT_TRUE(Find<QRadioButton>("rbSchedule3")->isChecked());
    // The day's text is compared with its leading blank.
    EXPECT_EQ(Find<QComboBox>("cbSchedule1")->currentText().toStdString(), " Saturday");
    EXPECT_EQ(Find<QTimeEdit>("tpSchedule1")->time(), QTime(7, 30));
    ClickLink(4);
    EXPECT_FALSE(Find<QCheckBox>("cbMsgPromptUpdate")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("cbMsgNoFile")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("cbCreateBackup")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("cbTrayIcon")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("cbCheckSecurity")->isChecked());
    EXPECT_EQ(Text("eLaunchParams"), "-quiet \"C:\\x y\"");
    EXPECT_EQ(Text("eProxyPassword"), " Z\x01 pass ");
    ClickLink(6);
    EXPECT_EQ(Find<QTableWidget>("GridView3")->item(25, 0)->text().toStdString(), "Version %s is out.");

    // Filling the pages as they are shown must not mark the project changed.
    EXPECT_FALSE(window->Modified());

    // Saving the reopened project writes back to its file without asking, and the same bytes
    // (the Internet Options page, not shown since the open, saves what was read).
    prompter.asked.clear();
    ClickLink(8);
    Click("btnNext");
    EXPECT_EQ(Messages(), std::vector<std::string>{"Vellum files saved."});
    EXPECT_EQ(Bytes(ManagerDir() / "abc" / "vl.inf"), firstSave);
}

TEST_F(ProjectTest, WeekdaysAreStoredFromSundayAndShownAgain)
{
    struct Case {
        int position;  // in the day list, Monday first
        TvlDay stored;
    };
    // Monday (0) and Saturday (5) keep their place, and Sunday (6), last in the list, must store
    // Sunday.
    const Case cases[] = {{0, TvlDay::Monday}, {5, TvlDay::Saturday}, {6, TvlDay::Sunday}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ClickLink(0);
        NewProject("abc.exe");
        ClickLink(3);
        Find<QRadioButton>("rbSchedule3")->click();
        Find<QComboBox>("cbSchedule1")->setCurrentIndex(c.position);
        Finish((ManagerDir() / "abc.dat").string());
        TvlClient saved;
        // The saved vl.inf is read back, so the test checks the day stored on disk, not only the
        // combo box.
        saved.LoadFromFile(ManagerDir() / "abc" / "vl.inf");
        EXPECT_EQ(saved.Schedule, TvlSchedule::schWeek);
        EXPECT_EQ(saved.CheckDay, c.stored);

        // Reopening must show the same position in the Monday-first list.
        Open(ManagerDir() / "abc.dat");
        ClickLink(3);
        EXPECT_EQ(Find<QComboBox>("cbSchedule1")->currentIndex(), c.position);
    }
}

TEST_F(ProjectTest, OpeningWithoutTheClientFileKeepsTheProductAndTheFileName)
{
    const auto project = ManagerDir() / "abc.dat";
    // Path names a folder that does not exist, so vl.inf cannot be read.
    WriteFile(project, "[Product]\r\nTitle=T\r\nFilename=abc.exe\r\nVersion=2\r\nDatestamp=D\r\n"
                       "[Directory]\r\nPath=" + (ManagerDir() / "gone").string() + "\r\nClientFile=vl.inf\r\n");
    Open(project);

    // The only message is the error. The product keys are still loaded.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error opening client information file."});
    EXPECT_EQ(prompter.asked.back().kind, MsgKind::Error);
    EXPECT_EQ(window->CurrentPage(), 1);
    EXPECT_EQ(Text("eProduct1"), "T");
    EXPECT_EQ(Text("eProduct4"), "D");
    // The stamp is shown as derived from Filename abc.exe.
    EXPECT_EQ(Find<QLabel>("ssLabel")->text().toStdString(), kAbcStamp);
    EXPECT_EQ(window->agentPage().RowCount(), 0);
    EXPECT_EQ(window->ProjectFileName(), project.string());
    EXPECT_FALSE(window->Modified());

    // The next save writes back to it without asking.
    ClickLink(8);
    // The known project file name means no save dialog. Path is rewritten to the folder that
    // follows the executable name, not the missing one.
    Click("btnNext");
    for (const auto& q : prompter.asked)
        EXPECT_NE(q.what, "save");
    EXPECT_TRUE(std::filesystem::exists(ManagerDir() / "abc" / "vl.inf"));
    EXPECT_EQ(platform::ReadIniValue(project.string(), "Directory", "Path"), (ManagerDir() / "abc").string());
}

TEST_F(ProjectTest, ADamagedClientFileStopsTheOpen)
{
    // A configuration cut short after its entries, and one that is no stream at all.
    TvlClient written;
    // A stream with one entry and an application name. Cutting 12 bytes from its end leaves it
    // incomplete.
    written.InfoFiles.Add().FileName = "abc_01.inf";
    written.AppName = "cut off here";
    const std::string stream = StreamOf(written);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated", stream.substr(0, stream.size() - 12)},
        {"not a stream", "not a stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const auto project = ManagerDir() / "abc.dat";
        // The broken vl.inf lies in the manager's folder, which the project's Path names.
        WriteFile(ManagerDir() / "vl.inf", c.bytes);
        WriteFile(project, "[Product]\r\nFilename=abc.exe\r\n[Directory]\r\nPath=" + ManagerDir().string() +
                               "\r\nClientFile=vl.inf\r\n");
        prompter.asked.clear();
        Open(project);

        // A damaged client file gives one error and stops the open entirely: the window is on
        // Start, without a file name and without entries.
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_FALSE(Messages()[0].empty());
        EXPECT_EQ(prompter.asked.back().kind, MsgKind::Error);
        EXPECT_EQ(window->CurrentPage(), 0);
        EXPECT_TRUE(window->ProjectFileName().empty());
        EXPECT_EQ(window->Client().InfoFiles.Count(), 0);
        EXPECT_EQ(window->agentPage().RowCount(), 0);
    }
    // After the loop, Messages holds the last case's message, for bytes that are not a stream.
    EXPECT_EQ(Messages()[0], "Invalid stream format");
}

}  // namespace
}  // namespace vellum::test
