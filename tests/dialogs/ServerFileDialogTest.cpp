// The server file setup dialog: opening, loading, the location page, navigation and Finish.
#include <QApplication>
#include <QStackedWidget>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QTimer>
#include <QTest>
#include <QToolTip>

#include "dialogs/HelpBubble.h"
#include "dialogs/Mnemonics.h"
#include "dialogs/ServerFileDialogFixture.h"
#include "model/ObjectStream.h"
#include "model/Scramble.h"

namespace vellum::dialogs {
namespace {

// Serialises the model to bytes held in a string, so a written file can be compared with it byte
// for byte.
std::string Bytes(const TvlServer& server)
{
    const auto bytes = WriteObjectStream(server);
    return std::string(bytes.begin(), bytes.end());
}

// The first Open shows the defaults. After a cancel, a second Open resets every field except the
// update method, the close box and the file size field.
TEST_F(ServerFileDialogTest, FirstOpeningShowsTheDefaultsAndASecondKeepsOnlyMethodCloseBoxAndSize)
{
    Open();
    EXPECT_EQ(Title(), "Update File Location");
    EXPECT_EQ(List("cbUpdateMethod")->currentText(), " Self Upgrade");
    EXPECT_EQ(List("cbLocation1")->currentText(), " http:");
    // Self Upgrade offers four protocols, and a redirection offers two.
    EXPECT_EQ(List("cbLocation1")->count(), 4);
    EXPECT_EQ(Edit("nEdit1")->text(), "80");
    EXPECT_EQ(Edit("tEdit3")->text(), TfmSFiles::kExampleWebPath);
    EXPECT_FALSE(Find<QCheckBox>("cbLogin")->isChecked());
    EXPECT_FALSE(Edit("tEdit4")->isEnabled());
    EXPECT_FALSE(Edit("tEdit5")->isEnabled());
    EXPECT_EQ(FileCount(), 0);
    EXPECT_TRUE(Button("btnNext")->isEnabled());
    EXPECT_FALSE(Button("btnBack")->isEnabled());
    // The close box is only enabled for an external setup, so under Self Upgrade it starts off.
    EXPECT_FALSE(Find<QCheckBox>("cbCloseVL")->isEnabled());
    // Each page has its own label, and each shows target.fileName.
    for (const char* name : {"lblFName1", "lblFName2", "lblFName3", "lblFName4"})
        EXPECT_EQ(Find<QLabel>(name)->text(), "myapp_01.inf") << name;

    // The user changes everything, then cancels.
    List("cbUpdateMethod")->setCurrentIndex(1);
    Find<QCheckBox>("cbLogin")->setChecked(true);
    Edit("tEdit4")->setText("ann");
    Edit("tEdit5")->setText("pw");
    Next();
    AddFile("setup.exe", 7, "Data");
    Edit("eFileSize")->setText("123");
    Next();
    Edit("eVersion1")->setText("2007-02-03");
    Edit("eVersion2")->setText("1.01");
    Find<QPlainTextEdit>("eVersion3")->setPlainText("notes");
    Next();
    List("eOptions2")->setCurrentIndex(1);
    Edit("eOptions3")->setText("/silent");
    Edit("eOptions5")->setText("3");
    List("eOptions4")->setCurrentIndex(1);
    Find<QCheckBox>("cbCloseVL")->setChecked(true);
    // reject closes without Finish, so nothing is written.
    dialog.reject();

    // A new file name checks that the labels are refilled on the next Open.
    target.fileName = "myapp_02.inf";
    Open();
    // Kept from the first opening.
    EXPECT_EQ(List("cbUpdateMethod")->currentText(), " External Setup");
    EXPECT_TRUE(Find<QCheckBox>("cbCloseVL")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("cbCloseVL")->isEnabled());
    EXPECT_EQ(Edit("eFileSize")->text(), "123");
    // Reset.
    EXPECT_EQ(Title(), "Update File Location");
    EXPECT_EQ(Find<QLabel>("lblFName3")->text(), "myapp_02.inf");
    EXPECT_EQ(List("cbLocation1")->currentText(), " http:");
    EXPECT_EQ(Edit("tEdit3")->text(), TfmSFiles::kExampleWebPath);
    EXPECT_EQ(Edit("nEdit1")->text(), "80");
    EXPECT_FALSE(Find<QCheckBox>("cbLogin")->isChecked());
    EXPECT_TRUE(Edit("tEdit4")->text().isEmpty());
    EXPECT_TRUE(Edit("tEdit5")->text().isEmpty());
    EXPECT_EQ(FileCount(), 0);
    EXPECT_FALSE(Button("btnFilesDelete")->isEnabled());
    EXPECT_EQ(List("cbFiles1")->currentIndex(), 0);
    EXPECT_TRUE(Edit("eFiles2")->text().isEmpty());
    EXPECT_TRUE(Edit("eVersion1")->text().isEmpty());
    EXPECT_TRUE(Edit("eVersion2")->text().isEmpty());
    EXPECT_TRUE(Find<QPlainTextEdit>("eVersion3")->toPlainText().isEmpty());
    // With no rows, the Execute list has only " None".
    EXPECT_EQ(ExecuteItems(), std::vector<std::string>{" None"});
    EXPECT_TRUE(Edit("eOptions3")->text().isEmpty());
    EXPECT_EQ(Edit("eOptions5")->text(), "0");
    EXPECT_EQ(List("eOptions4")->currentIndex(), 0);
    EXPECT_EQ(Button("btnNext")->text(), TfmSFiles::kNextCaption);
    EXPECT_TRUE(Button("btnNext")->isEnabled());
    EXPECT_FALSE(Button("btnBack")->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(FilePath())) << "cancelled: nothing written";
}

// The password is stored scrambled. Load descrambles it into a masked field, and the stored "\r\n"
// shows as "\n" in the message box.
TEST_F(ServerFileDialogTest, LoadsAnExistingFileWithItsLoginMaskedAndItsPasswordDescrambled)
{
    TvlServer stored;
    stored.Protocol = "ftp:";
    stored.FilePath = "files.example.com/pub/";
    stored.Port = 2121;
    stored.Login = true;
    stored.UserID = "ann";
    stored.Password = ScrambleText("s3cret");
    stored.VersionDate = "2007-02-03 14:05:09";
    stored.VersionNumber = "1.01";
    stored.UpgradeMsg = "New prices.\r\nNew templates.";
    stored.UpgradeMethod = TvlUpgradeMethod::umUseExternalSetup;
    stored.ExtractParams = "/silent";
    // The largest unsigned 32-bit value. It loads and saves as is, while one more is refused on
    // Finish in the failure test below.
    stored.ExitCode = 4294967295u;
    stored.CloseVellum = true;
    stored.MiscFilesUpgrade = TvlMiscFilesUpgradeBehavior::mfuOnlyIfSizeDifferent;
    stored.ServerFiles.Add().FileName = "app.bin";
    TServerFile& data = stored.ServerFiles.Add();
    data.FileName = "prices.dat";
    data.TargetDir = TvlTargetDir::tdTempDir;
    data.SubDir = "Data";
    data.FileSize = 2048;
    Store(stored);

    Open();
    EXPECT_EQ(List("cbUpdateMethod")->currentText(), " External Setup");
    EXPECT_EQ(List("cbLocation1")->currentText(), " ftp:");
    EXPECT_EQ(Edit("tEdit3")->text(), "files.example.com/pub/");
    EXPECT_EQ(Edit("nEdit1")->text(), "2121");
    EXPECT_TRUE(Find<QCheckBox>("cbLogin")->isChecked());
    EXPECT_TRUE(Edit("tEdit4")->isEnabled());
    EXPECT_TRUE(Edit("tEdit5")->isEnabled());
    EXPECT_EQ(Edit("tEdit4")->text(), "ann");
    EXPECT_EQ(Edit("tEdit5")->text(), "s3cret");
    EXPECT_EQ(Edit("tEdit5")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Edit("eVersion1")->text(), "2007-02-03 14:05:09");
    EXPECT_EQ(Find<QPlainTextEdit>("eVersion3")->toPlainText(), "New prices.\nNew templates.");
    EXPECT_EQ(Column(0), (std::vector<std::string>{"app.bin", "prices.dat"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"{ ApplicationDir }", "{ TempDir } /Data"}));
    EXPECT_EQ(Column(4), (std::vector<std::string>{"0", "2048"}));
    EXPECT_EQ(Edit("eOptions3")->text(), "/silent");
    EXPECT_EQ(Edit("eOptions5")->text(), "4294967295");
    // Index 1 of the Misc Files list is mfuOnlyIfSizeDifferent.
    EXPECT_EQ(List("eOptions4")->currentIndex(), 1);
    EXPECT_TRUE(Find<QCheckBox>("cbCloseVL")->isChecked());

    // Finish without changes writes the file it read (the stamp is the product's of today).
    ToOptionsPage({});
    ASSERT_TRUE(dialog.Finish());
    // The one field that differs from what was read: Finish writes kStamp from the target.
    stored.SecurityCode = kStamp;
    EXPECT_EQ(test::ReadFile(FilePath()), Bytes(stored));
}

// A redirection offers only http: and https:, so a stored ftp: falls back to the first item while
// path and port load as stored. A file that cannot be parsed raises one error and leaves the
// freshly reset fields.
TEST_F(ServerFileDialogTest, LoadingKeepsTheFirstProtocolForOneTheMethodDoesNotOfferAndReportsAnUnreadableFile)
{
    TvlServer stored;
    stored.UpgradeMethod = TvlUpgradeMethod::umRedirectToURL;
    stored.Protocol = "ftp:";
    stored.FilePath = "www.example.org/news.html";
    stored.Port = 8080;
    Store(stored);
    Open();
    EXPECT_EQ(List("cbLocation1")->currentText(), " http:");
    EXPECT_EQ(Edit("tEdit3")->text(), "www.example.org/news.html");
    EXPECT_EQ(Edit("nEdit1")->text(), "8080");
    EXPECT_TRUE(Messages().empty());

    // Overwrites the stored file with text that is not an object stream.
    test::WriteFile(FilePath(), "not a server information file");
    Open();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(prompter.asked.back().kind, platform::MsgKind::Error);
    EXPECT_EQ(Edit("tEdit3")->text(), TfmSFiles::kExampleWebPath) << "the initialised state stays";
    EXPECT_EQ(Edit("nEdit1")->text(), "80");
}

// Next from the location page turns "\" into "/" and adds a trailing "/" only when none is there,
// keeping case. The files page then keeps Next off and Back on.
TEST_F(ServerFileDialogTest, EnteringTheFilesPageEndsThePathWithASlash)
{
    struct Case {
        const char* protocol;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {" http:", "host/updates", "host/updates/"},
        {" https:", "host/updates/", "host/updates/"},
        {" ftp:", "host\\updates", "host/updates/"},  // a typed "\" reads as "/"
        {" file:", "/srv/upd", "/srv/upd/"},
        {" file:", "/srv/upd/", "/srv/upd/"},
        {" file:", "/srv/upd\\", "/srv/upd/"},
        {" file:", "c:\\upd", "c:/upd/"},
        {" http:", "Host/Updates", "Host/Updates/"},  // case is kept
    };
    for (const Case& c : cases) {
        Open();
        List("cbLocation1")->setCurrentText(c.protocol);
        Edit("tEdit3")->setText(c.typed);
        Next();
        EXPECT_EQ(Edit("tEdit3")->text(), c.expected) << c.protocol << c.typed;
        EXPECT_EQ(Title(), "Update Files");
        EXPECT_FALSE(Button("btnNext")->isEnabled()) << "no file listed yet";
        EXPECT_TRUE(Button("btnBack")->isEnabled());
    }
}

// Switching protocol overwrites the typed path with an example path and the port with the
// protocol's default. For file: it shows the two folder buttons and hides the port field and its
// label.
TEST_F(ServerFileDialogTest, ProtocolChoiceSetsPortPathAndBrowseButtonsAndAnEmptyPathStopsNext)
{
    Open();
    struct Case {
        const char* protocol;
        const char* port;
        const char* path;
        bool folder;
    };
    const Case cases[] = {
        {" file:", "0", TfmSFiles::kExampleFolderPath, true},
        {" http:", "80", TfmSFiles::kExampleWebPath, false},  // back from file: the port shows again
        {" https:", "443", TfmSFiles::kExampleWebPath, false},
        {" ftp:", "21", TfmSFiles::kExampleWebPath, false},
    };
    for (const Case& c : cases) {
        // Values typed before each switch show that the switch overwrites them.
        Edit("tEdit3")->setText("typed before");
        Edit("nEdit1")->setText("1234");
        List("cbLocation1")->setCurrentText(c.protocol);
        EXPECT_EQ(Edit("nEdit1")->text(), c.port) << c.protocol;
        EXPECT_EQ(Edit("tEdit3")->text(), c.path) << c.protocol;
        EXPECT_EQ(Button("SpeedButton1")->isHidden(), !c.folder) << c.protocol;
        EXPECT_EQ(Button("SpeedButton2")->isHidden(), !c.folder) << c.protocol;
        EXPECT_EQ(Edit("nEdit1")->isHidden(), c.folder) << c.protocol;
        EXPECT_EQ(Find<QLabel>("Label10")->isHidden(), c.folder) << c.protocol;
    }

    // An empty or spaces-only path turns Next off, and one character turns it back on.
    for (const char* path : {"", " "}) {
        Edit("tEdit3")->setText(path);
        EXPECT_FALSE(Button("btnNext")->isEnabled()) << "'" << path << "'";
    }
    Edit("tEdit3")->setText("h");
    EXPECT_TRUE(Button("btnNext")->isEnabled());
}

// Method 0 is Self Upgrade, 1 External Setup and 2 a redirection. Each change resets the protocol
// to " http:" and the port to "80", even from https:. Target controls are off only for a
// redirection, and setup options are on only for an external setup.
TEST_F(ServerFileDialogTest, UpdateMethodDecidesProtocolsTargetControlsAndSetupOptions)
{
    Open();
    struct Case {
        int method;
        int protocols;
        bool targets;
        bool setup;
    };
    const Case cases[] = {
        {2, 2, false, false},  // Redirect to URL: http and https only, no target, no setup
        {1, 4, true, true},    // External Setup
        {0, 4, true, false},   // Self Upgrade
    };
    for (const Case& c : cases) {
        List("cbLocation1")->setCurrentText(" https:");
        List("cbUpdateMethod")->setCurrentIndex(c.method);
        EXPECT_EQ(List("cbLocation1")->count(), c.protocols) << c.method;
        EXPECT_EQ(List("cbLocation1")->currentText(), " http:") << c.method;
        EXPECT_EQ(Edit("nEdit1")->text(), "80") << c.method;
        for (const char* name : {"Label5", "Label9", "cbFiles1", "eFiles2"})
            EXPECT_EQ(Find<QWidget>(name)->isEnabled(), c.targets) << c.method << name;
        for (const char* name : {"cbCloseVL", "eOptions2", "eOptions3", "eOptions5"})
            EXPECT_EQ(Find<QWidget>(name)->isEnabled(), c.setup) << c.method << name;
    }
}

// Each page's Next has its own condition, but arriving by Back enables Next even when that
// condition fails: here the version was cleared and the only row deleted.
TEST_F(ServerFileDialogTest, NavigationSetsHeadersCaptionsAndBackAlwaysEnablesNext)
{
    Open();
    Next();
    AddFile("app.bin");
    EXPECT_TRUE(Button("btnNext")->isEnabled());
    Next();
    EXPECT_EQ(Title(), "Update Version");
    EXPECT_FALSE(Button("btnNext")->isEnabled()) << "no date and no number";
    Edit("eVersion2")->setText("   ");
    EXPECT_FALSE(Button("btnNext")->isEnabled());
    Edit("eVersion2")->setText("1.01");
    EXPECT_TRUE(Button("btnNext")->isEnabled());
    Next();
    EXPECT_EQ(Title(), "Update Options");
    EXPECT_EQ(Button("btnNext")->text(), TfmSFiles::kFinishCaption);

    Back();
    EXPECT_EQ(Title(), "Update Version");
    EXPECT_EQ(Button("btnNext")->text(), TfmSFiles::kNextCaption);
    Edit("eVersion2")->clear();
    Back();
    EXPECT_EQ(Title(), "Update Files");
    // The row added earlier is still current, so Delete removes it and leaves the list empty.
    Click("btnFilesDelete");
    EXPECT_FALSE(Button("btnNext")->isEnabled());
    Back();
    EXPECT_EQ(Title(), "Update File Location");
    EXPECT_FALSE(Button("btnBack")->isEnabled());
    EXPECT_TRUE(Button("btnNext")->isEnabled()) << "arriving by Back enables Next";
}

// Finish trims the path, port, login, password, date and params, and adds "/" to the path. The
// message loses its trailing newline and gets "\r\n" line breaks, and the password is scrambled.
// The same model is also filled into `server`.
TEST_F(ServerFileDialogTest, FinishWritesTheBytesTheModelWritesForWhatWasEntered)
{
    Open();
    List("cbUpdateMethod")->setCurrentIndex(1);
    List("cbLocation1")->setCurrentText(" https:");
    Edit("tEdit3")->setText(" updates.example.com/myapp ");
    Edit("nEdit1")->setText(" 8443 ");
    Edit("tEdit4")->setText(" ann ");
    Edit("tEdit5")->setText(" pw ");  // saved though the login is off
    Next();
    AddFile("setup.exe", 7, "Data", "1000");
    AddFile("readme.txt", 0, "   ");
    Next();
    Edit("eVersion1")->setText(" 2007-02-03 14:05:09 ");
    Edit("eVersion2")->setText("1.01");
    Find<QPlainTextEdit>("eVersion3")->setPlainText("Faster.\nSmaller.\n");
    Next();
    List("eOptions2")->setCurrentText(" setup.exe");
    Edit("eOptions3")->setText(" /verysilent ");
    Edit("eOptions5")->setText("3");
    List("eOptions4")->setCurrentIndex(1);
    Find<QCheckBox>("cbCloseVL")->setChecked(true);
    // On the options page this button is Finish.
    Next();

    TvlServer expected;
    expected.Protocol = "https:";
    expected.FilePath = "updates.example.com/myapp/";
    expected.Port = 8443;
    expected.UserID = "ann";
    expected.Password = ScrambleText("pw");
    expected.VersionDate = "2007-02-03 14:05:09";
    expected.VersionNumber = "1.01";
    expected.UpgradeMsg = "Faster.\r\nSmaller.";
    expected.UpgradeMethod = TvlUpgradeMethod::umUseExternalSetup;
    expected.ExeFile = "setup.exe";
    expected.ExtractParams = "/verysilent";
    expected.ExitCode = 3;
    expected.CloseVellum = true;
    expected.MiscFilesUpgrade = TvlMiscFilesUpgradeBehavior::mfuOnlyIfSizeDifferent;
    expected.SecurityCode = kStamp;
    TServerFile& setup = expected.ServerFiles.Add();
    setup.FileName = "setup.exe";
    setup.FileSize = 1000;
    setup.TargetDir = TvlTargetDir::tdTempDir;
    setup.SubDir = "Data";
    expected.ServerFiles.Add().FileName = "readme.txt";
    expected.ServerFiles.Item(1).SubDir = "   ";  // stored as typed, though not shown

    ASSERT_TRUE(std::filesystem::exists(FilePath())) << "Finish made the output folder and wrote the file";
    EXPECT_EQ(test::ReadFile(FilePath()), Bytes(expected));
    // The caller's model is filled with exactly what was written.
    EXPECT_TRUE(server == expected);
    EXPECT_TRUE(Messages().empty());
}

// Each case breaks one input: a port that is not an int, is empty or is over 2147483647, an exit
// code over 4294967295 or empty, or a plain file where the output folder should be. Number errors
// are warnings, and the write failure is an error.
TEST_F(ServerFileDialogTest, AFailedFinishStaysOnTheOptionsPageAndChangesNothing)
{
    // A number that is none names its field and shows it, focused, on its page.
    struct Case {
        const char* port;
        const char* exitCode;
        bool folderBlocked;
        std::string message;
        const char* page;
        const char* focused;
    };
    const Case cases[] = {
        {"8o", "0", false, "Port: '8o' is not a valid integer value", "psLocation", "nEdit1"},
        {"", "0", false, "Port: '' is not a valid integer value", "psLocation", "nEdit1"},
        {"2147483648", "0", false, "Port: '2147483648' is not a valid integer value", "psLocation", "nEdit1"},
        {"80", "4294967296", false, "Exit Code: '4294967296' is not a valid integer value", "psOptions", "eOptions5"},
        {"80", "", false, "Exit Code: '' is not a valid integer value", "psOptions", "eOptions5"},
        {"80", "0", true, "Cannot create file ", "psOptions", nullptr},
    };
    // The dialog is shown, so focusWidget reports the field that received focus.
    dialog.show();
    for (const Case& c : cases) {
        // The output folder is cleared every round, so the blocking file of one case does not
        // reach the next.
        std::filesystem::remove_all(folder.path() / "MyApp");
        if (c.folderBlocked)
            test::WriteFile(folder.path() / "MyApp", "a file where the output folder should be");
        prompter.asked.clear();
        // A marker value: it would change if Finish filled the model.
        server.VersionNumber = "untouched";

        Open();
        List("cbUpdateMethod")->setCurrentIndex(1);  // an external setup: the exit code is on
        ToOptionsPage();
        Edit("nEdit1")->setText(c.port);
        Edit("eOptions5")->setText(c.exitCode);
        Next();

        ASSERT_EQ(Messages().size(), 1u) << c.port << "/" << c.exitCode;
        EXPECT_EQ(Messages()[0].substr(0, c.message.size()), c.message);
        EXPECT_EQ(prompter.asked[0].kind, c.focused ? platform::MsgKind::Warning : platform::MsgKind::Error);
        const bool options = std::string(c.page) == "psOptions";
        EXPECT_EQ(Title(), options ? "Update Options" : "Update File Location");
        EXPECT_EQ(Find<QStackedWidget>("PageView")->currentWidget()->objectName(), c.page);
        if (c.focused) {
            EXPECT_EQ(dialog.focusWidget(), Edit(c.focused)) << c.port << "/" << c.exitCode << ": " << dialog.focusWidget()->objectName().toStdString();
        }
        EXPECT_EQ(Button("btnNext")->text(), options ? TfmSFiles::kFinishCaption : TfmSFiles::kNextCaption);
        // Back is on for every page except the location page.
        EXPECT_EQ(Button("btnBack")->isEnabled(), options);
        EXPECT_TRUE(Button("btnNext")->isEnabled());
        EXPECT_FALSE(std::filesystem::exists(FilePath()));
        if (!c.folderBlocked) {
            EXPECT_EQ(server.VersionNumber, "untouched") << "a refused Finish fills nothing";
        }
    }
}

// A name with a folder part, "..", or an empty name is refused by Finish with "Cannot create
// file". No file appears outside the output folder, and no sub-folder is made.
TEST_F(ServerFileDialogTest, AFileNameThatNamesAnotherFolderIsNeitherReadNorWritten)
{
    std::filesystem::create_directories(target.outputFolder);
    for (const char* name : {"../escape.inf", "sub/x.inf", "..", ""}) {
        target.fileName = name;
        prompter.asked.clear();
        Open();
        ToOptionsPage();
        EXPECT_FALSE(dialog.Finish()) << name;
        ASSERT_EQ(Messages().size(), 1u) << name;
        EXPECT_EQ(Messages()[0].rfind("Cannot create file ", 0), 0u) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "escape.inf"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(target.outputFolder) / "sub"));
}

TEST_F(ServerFileDialogTest, ExecuteReturnsWhetherTheFileWasWritten)
{
    // Execute runs a modal loop. A zero-delay single shot runs once that loop has started, so the
    // Cancel click lands inside it.
    QTimer::singleShot(0, &dialog, [this] { Click("btnCancel"); });
    EXPECT_FALSE(dialog.Execute(server, target));
    EXPECT_FALSE(std::filesystem::exists(FilePath()));

    // The second run walks all pages inside the loop. Next on the options page finishes, and
    // ToOptionsPage's default file gives one row.
    QTimer::singleShot(0, &dialog, [this] {
        EXPECT_TRUE(Find<QWidget>("psLocation")->isVisible());
        ToOptionsPage();
        EXPECT_TRUE(Find<QWidget>("psOptions")->isVisible());
        Next();
    });
    EXPECT_TRUE(dialog.Execute(server, target));
    EXPECT_TRUE(std::filesystem::exists(FilePath()));
    EXPECT_EQ(server.ServerFiles.Count(), 1);
}

// By keyboard alone: Return goes Next on every page and Finishes on the last; in the file field
// it adds the file typed; a focused button takes it itself.
TEST_F(ServerFileDialogTest, ReturnGoesNextAddsInTheFileFieldAndFinishes)
{
    // Sends a press and release of Return with "\r" as its text, the way a keyboard would.
    const auto pressReturn = [](QWidget* on) {
        QTest::sendKeyEvent(QTest::Click, on, Qt::Key_Return, QString("\r"), Qt::NoModifier);
    };
    QTimer::singleShot(0, &dialog, [&] {
        // Return on the location page's starting focus goes Next, and the files page then puts
        // focus on the File field.
        pressReturn(dialog.focusWidget());
        EXPECT_EQ(Find<QStackedWidget>("PageView")->currentWidget()->objectName(), "psFiles");
        EXPECT_EQ(dialog.focusWidget(), Edit("eFiles1"));
        QTest::keyClicks(Edit("eFiles1"), "app.bin");
        pressReturn(Edit("eFiles1"));
        EXPECT_EQ(Column(0), std::vector<std::string>{"app.bin"}) << "Return in File: adds";
        EXPECT_EQ(Find<QStackedWidget>("PageView")->currentWidget()->objectName(), "psFiles");
        // With the File field empty, Return goes Next instead of adding.
        pressReturn(Edit("eFiles1"));  // empty now: Next
        EXPECT_EQ(Find<QStackedWidget>("PageView")->currentWidget()->objectName(), "psVersion");
        QTest::keyClicks(Edit("eVersion2"), "1.01");
        Button("lvGenerate")->setFocus();
        pressReturn(Button("lvGenerate"));
        EXPECT_FALSE(Edit("eVersion1")->text().isEmpty()) << "the focused button took Return";
        EXPECT_EQ(dialog.focusWidget(), Button("lvGenerate")) << "the focus stays on Generate";
        pressReturn(Edit("eVersion2"));
        EXPECT_EQ(Find<QStackedWidget>("PageView")->currentWidget()->objectName(), "psOptions");
        pressReturn(dialog.focusWidget());
    });
    // If a step fails and the dialog stays open, this rejects it after five seconds, so Execute
    // returns and the test ends.
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, &dialog, &QDialog::reject);
    fallback.start(5000);
    EXPECT_TRUE(dialog.Execute(server, target)) << "Return on the last page is Finish";
    EXPECT_TRUE(std::filesystem::exists(FilePath()));
}

TEST_F(ServerFileDialogTest, EveryButtonShownHasItsOwnMnemonicOnEveryPage)
{
    Open();
    dialog.show();
    // file: is chosen so the two folder buttons are visible and included in the check.
    List("cbLocation1")->setCurrentText(" file:");  // shows the folder buttons
    test::ExpectOwnMnemonics(&dialog, "location page");
    Next();
    test::ExpectOwnMnemonics(&dialog, "files page");
    AddFile("app.bin");
    Next();
    Edit("eVersion2")->setText("1.01");
    test::ExpectOwnMnemonics(&dialog, "version page");
    Next();
    test::ExpectOwnMnemonics(&dialog, "options page");
    EXPECT_EQ(Find<QStackedWidget>("PageView")->currentWidget()->objectName(), "psOptions");
    dialog.hide();
}

// With help on, the mouse entering a label sets the hint title. Its bubble starts with the title
// in bold, then a line break. The widgets in the silent list have no bubble.
TEST_F(ServerFileDialogTest, EveryLabelWithHelpNamesItsTitleWithoutHidingAShowingBubble)
{
    struct Case {
        const char* label;
        const char* title;
    };
    const Case cases[] = {
        {"Label7", "Server File Name"}, {"Label3", "Server File Name"}, {"Label13", "Server File Name"},
        {"Label23", "Server File Name"}, {"Label18", "Update Method"}, {"Label8", "Update File Path"},
        {"Label10", "Port"}, {"Label6", "Server Login"}, {"Label12", "Username"}, {"Label11", "Password"},
        {"Label4", "File"}, {"lFileSize", "File Size"}, {"Label5", "Target Directory"}, {"Label17", "Files"},
        {"Label15", "Version Date"}, {"Label16", "Version Number"}, {"Label22", "Version Message"},
        {"Label28", "Execute"}, {"Label29", "Params"}, {"Label31", "Exit Code"}, {"Label30", "Misc Files"},
    };
    SetHelpEnabled(true);
    dialog.show();
    for (const Case& c : cases) {
        auto* label = Find<QLabel>(c.label);
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(label, &enter);
        EXPECT_EQ(HintTitle(), c.title) << c.label;
        EXPECT_TRUE(BubbleText(label).contains(QString("<b>") + c.title + "</b><br>"))
            << c.label;
    }
    EXPECT_TRUE(BubbleText(Find<QLabel>("lFileSize")).contains("for micellaneous files. </p>"));
    EXPECT_TRUE(BubbleText(Find<QLabel>("Label29")).contains("This could be a ommand-line option which<br>will"));
    for (const char* silent : {"Label9", "Label14", "Label19", "Label20", "cbCloseVL"})
        EXPECT_TRUE(BubbleText(Find<QWidget>(silent)).isEmpty()) << silent;

    // A bubble that is up stays up when the mouse enters the next label.
    auto* port = Find<QLabel>("Label10");
    // A ToolTip help event puts the port bubble up. Entering the next label then changes the hint
    // title but leaves the bubble showing.
    QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), port->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(port, &hover);
    ASSERT_TRUE(QToolTip::isVisible());
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(Find<QLabel>("Label8"), &enter);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(HintTitle(), "Update File Path");
    // Hides the bubble so it does not stay up into a later test.
    QToolTip::hideText();
    dialog.hide();
}

}  // namespace
}  // namespace vellum::dialogs
