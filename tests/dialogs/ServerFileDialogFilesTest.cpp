// The server file setup dialog: the update files page (Add, Delete, the pickers, sizes), Generate
// and the options page (execute list, exit-code keys).
#include <QScrollBar>
#include <QTest>
#include <climits>
#include <filesystem>
#include <sys/stat.h>

#include "dialogs/DigitKeyTable.h"
#include "dialogs/ServerFileDialogFixture.h"
#include "platform/Folders.h"

namespace vellum::dialogs {
namespace {

// Each case picks a protocol, types a file and expects the listed name. Every leading "/" or "\"
// is dropped in any mix, and an inner "\" becomes "/". The protocol's default server path is cut
// from the front only on an exact, case-sensitive match. Leading spaces are kept.
TEST_F(ServerFileDialogTest, AddTakesTheFileRelativeToTheServerPath)
{
    struct Case {
        const char* protocol;
        const char* typed;
        const char* listed;
    };
    const Case cases[] = {
        {" http:", "\\setup.exe", "setup.exe"},
        {" http:", "/setup.exe", "setup.exe"},
        {" http:", "\\/setup.exe", "setup.exe"},
        {" http:", "/\\setup.exe", "setup.exe"},  // no leading separator stays
        {" http:", "sub\\setup.exe", "sub/setup.exe"},
        {" http:", "www.example.com/updates/files/sub/a.exe", "sub/a.exe"},  // the server path typed along
        {" http:", " setup.exe", " setup.exe"},  // as typed, not trimmed
        {" file:", "/mydirectory/updates/files/Data/a.exe", "Data/a.exe"},
        {" file:", "/MyDirectory/updates/files/a.exe", "MyDirectory/updates/files/a.exe"},  // exact prefix only
    };
    for (const Case& c : cases) {
        // Open resets the files list, so each round starts with no rows.
        Open();
        // setCurrentText picks the item with that exact text, and the protocol items carry a
        // leading space.
        List("cbLocation1")->setCurrentText(c.protocol);
        // Leaving the location page fixes the server path, which Add then strips from the typed
        // file, so Next must come first.
        Next();
        AddFile(c.typed);
        EXPECT_EQ(Column(0), std::vector<std::string>{c.listed}) << c.typed;
    }
}

// Token index 7 shows as TempDir and index 0 as ApplicationDir. The target column adds " /" and
// the sub-directory only when it has non-space text. A spaces-only sub-directory still goes into
// hidden column 3 as typed.
TEST_F(ServerFileDialogTest, AddShowsTheTargetAndStoresTokenSubDirectoryAndSizeThenClearsTheFields)
{
    Open();
    Next();
    // Add stays off while the File field is empty, and text made only of spaces counts as empty.
    EXPECT_FALSE(Button("btnFilesAdd")->isEnabled());
    Edit("eFiles1")->setText("  ");
    EXPECT_FALSE(Button("btnFilesAdd")->isEnabled()) << "spaces only";
    AddFile("setup.exe", 7, "Data", "1000");
    AddFile("a.dll", 7, "   ");
    // The target shows the sub-directory trimmed, with "\" turned to "/". Column 3 keeps the
    // spaces and only swaps the separator.
    AddFile("b.dll", 0, " lib\\x86 ", "-1");
    EXPECT_EQ(Column(1), (std::vector<std::string>{"{ TempDir } /Data", "{ TempDir }", "{ ApplicationDir } /lib/x86"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"7", "7", "0"}));
    EXPECT_EQ(Column(3), (std::vector<std::string>{"Data", "   ", " lib/x86 "}));
    // A negative size such as -1 passes the 32-bit check and is listed as typed.
    EXPECT_EQ(Column(4), (std::vector<std::string>{"1000", "0", "-1"}));
    // After a successful Add the fields go back to their defaults: no file, size "0", token 0 and
    // no sub-directory.
    EXPECT_TRUE(Edit("eFiles1")->text().isEmpty());
    EXPECT_EQ(Edit("eFileSize")->text(), "0");
    EXPECT_EQ(List("cbFiles1")->currentIndex(), 0);
    EXPECT_TRUE(Edit("eFiles2")->text().isEmpty());
    EXPECT_FALSE(Button("btnFilesAdd")->isEnabled());
    EXPECT_TRUE(Button("btnFilesDelete")->isEnabled());
    EXPECT_TRUE(Button("btnNext")->isEnabled());
    // Columns 2 and 3 carry the token index and the raw sub-directory for the model, so the user
    // sees only columns 0, 1 and 4.
    EXPECT_TRUE(Files()->isColumnHidden(2));
    EXPECT_TRUE(Files()->isColumnHidden(3));
}

// Method index 2 is a redirection. Add ignores the token, the sub-directory and the size, so the
// row has an empty target and Finish stores tdApp, no sub-directory and size 0.
TEST_F(ServerFileDialogTest, ARedirectionListsTheAddressOnly)
{
    Open();
    List("cbUpdateMethod")->setCurrentIndex(2);
    Next();
    List("cbFiles1")->setCurrentIndex(7);  // disabled, but whatever it shows
    Edit("eFiles2")->setText("Data");
    Edit("eFileSize")->setText("5000000000");  // not even checked
    Edit("eFiles1")->setText("news.html");
    Click("btnFilesAdd");
    EXPECT_EQ(Column(1), std::vector<std::string>{""});
    // The version page's Next needs a date or a number, so one is typed before going on to Finish.
    Next();
    Edit("eVersion2")->setText("2");
    Next();
    ASSERT_TRUE(dialog.Finish());
    ASSERT_EQ(server.ServerFiles.Count(), 1);
    const TServerFile& file = server.ServerFiles.Item(0);
    EXPECT_EQ(file.FileName, "news.html");
    EXPECT_EQ(file.TargetDir, TvlTargetDir::tdApp);
    EXPECT_EQ(file.SubDir, "");
    EXPECT_EQ(file.FileSize, 0);
}

// The size has to fit a signed 32-bit int. 2147483647 and -2147483648 pass, but one past either
// end or a 20-digit number is refused by one message that names the upper bound. An empty size is
// accepted.
TEST_F(ServerFileDialogTest, AddRefusesASizeBeyondTheThirtyTwoBitProperty)
{
    Open();
    Next();
    struct Case {
        const char* size;
        bool added;
    };
    const Case cases[] = {
        {"2147483647", true},  {"2147483648", false}, {"-2147483648", true},
        {"-2147483649", false}, {"99999999999999999999", false}, {"", true},
    };
    for (const Case& c : cases) {
        // The prompter keeps its records across rounds, so it is cleared to count only this case's
        // message.
        prompter.asked.clear();
        const int before = FileCount();
        AddFile("big.iso", 0, "", c.size);
        EXPECT_EQ(FileCount(), before + (c.added ? 1 : 0)) << c.size;
        ASSERT_EQ(prompter.asked.size(), c.added ? 0u : 1u) << c.size;
        if (!c.added) {
            EXPECT_NE(prompter.asked[0].text.find("2147483647"), std::string::npos);
            EXPECT_EQ(Edit("eFiles1")->text(), "big.iso") << "the fields stay for a correction";
        }
    }
}

// After row 0 of a, b, c is deleted, row 0 (now "b") is current. After row 1 of b, c is deleted,
// the selection moves up to row 0. Deleting the last row turns off both Delete and Next, since the
// files page needs at least one row.
TEST_F(ServerFileDialogTest, DeleteSelectsTheRowAboveAndTheLastDeleteStopsNext)
{
    Open();
    Next();
    for (const char* file : {"a", "b", "c"})
        AddFile(file);
    SelectFile(0);
    Click("btnFilesDelete");
    EXPECT_EQ(Column(0), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(Files()->currentIndex().row(), 0);
    SelectFile(1);
    Click("btnFilesDelete");
    EXPECT_EQ(Column(0), std::vector<std::string>{"b"});
    EXPECT_EQ(Files()->currentIndex().row(), 0);
    EXPECT_TRUE(Button("btnNext")->isEnabled());
    // No SelectFile here: row 0 is still current from the previous delete.
    Click("btnFilesDelete");
    EXPECT_EQ(FileCount(), 0);
    EXPECT_FALSE(Button("btnFilesDelete")->isEnabled());
    EXPECT_FALSE(Button("btnNext")->isEnabled());
}

// For file: the picker starts in the server path and takes only files under that exact folder,
// with case counted, so "UPD" is not "upd". A pick elsewhere gets a warning and changes nothing. A
// server folder that does not exist gets an error and no picker.
TEST_F(ServerFileDialogTest, PickingFromTheServerFolderKeepsTheSubFolderAndRefusesAnyOtherFolder)
{
    const std::filesystem::path upd = folder.path() / "upd";
    std::filesystem::create_directories(upd / "Data");
    // Five bytes, so the size field should read "5" after the pick.
    test::WriteFile(upd / "Data" / "setup.exe", "12345");
    // The server path as the files page holds it, after Next has added the trailing "/".
    const std::string serverPath = upd.string() + "/";

    Open();
    List("cbLocation1")->setCurrentText(" file:");
    Edit("tEdit3")->setText(QString::fromStdString(upd.string()));
    Next();
    ASSERT_FALSE(Button("SpeedButton1")->isHidden());

    // pathAnswers scripts what the picker returns. The recorded request's text is the folder it
    // opened in.
    prompter.pathAnswers = {serverPath + "Data/setup.exe"};
    Click("SpeedButton1");
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, serverPath) << "opens in the server folder";
    EXPECT_EQ(Edit("eFiles1")->text(), "Data/setup.exe");
    EXPECT_EQ(Edit("eFileSize")->text(), "5");

    for (const std::string& other : {folder.path().string() + "/other/a.exe", folder.path().string() + "/UPD/a.exe"}) {
        prompter.asked.clear();
        prompter.pathAnswers = {other};
        Click("SpeedButton1");
        // Two records: the picker request, then the warning about the wrong folder.
        ASSERT_EQ(prompter.asked.size(), 2u) << other;
        EXPECT_EQ(prompter.asked[1].kind, platform::MsgKind::Warning);
        EXPECT_EQ(prompter.asked[1].text, "Directory changed. Expecting: \"" + serverPath + "\"");
        EXPECT_EQ(Edit("eFiles1")->text(), "Data/setup.exe") << "nothing changes";
    }

    prompter.asked.clear();
    // The one scripted answer was used up by the last click, so this click gets no path, which the
    // dialog treats like a cancel.
    Click("SpeedButton1");  // cancelled
    EXPECT_EQ(Edit("eFiles1")->text(), "Data/setup.exe");

    Back();
    // serverPath already ends in "/", and Next adds another after "missing", which is why the
    // message shows "missing/".
    Edit("tEdit3")->setText(QString::fromStdString(serverPath + "missing"));
    Next();
    prompter.asked.clear();
    Click("SpeedButton1");
    ASSERT_EQ(prompter.asked.size(), 1u) << "no file dialog for a missing folder";
    EXPECT_EQ(prompter.asked[0].text, "Directory \"" + serverPath +
                                          "missing/\" does not exist.\r\nReturn to previous page and correct "
                                          "directory path.");
}

// The size button (lvFileSize) picks a file and writes its byte count into the size field. A
// cancelled pick sets the field back to "0". FileSizeOf returns -1 for anything that is not a
// readable regular file.
TEST_F(ServerFileDialogTest, SizeFromALocalFileAndTheSizeOfFilesThatCannotBeRead)
{
    const std::string local = folder.file("local.bin");
    test::WriteFile(local, std::string(300, 'x'));
    Open();
    Next();
    prompter.pathAnswers = {local};
    Click("lvFileSize");
    EXPECT_EQ(Edit("eFileSize")->text(), "300");
    EXPECT_EQ(prompter.asked.back().text, platform::AppDir()) << "no local folder: the manager's folder";
    Click("lvFileSize");  // cancelled
    EXPECT_EQ(Edit("eFileSize")->text(), "0");

    const std::string fifo = folder.file("pipe");
    // mkfifo returns 0 on success, and mode 0600 lets only the owner read and write. No writer
    // ever opens this pipe.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(TfmSFiles::FileSizeOf(fifo), -1) << "refused without waiting for a writer";
    EXPECT_EQ(TfmSFiles::FileSizeOf(folder.file("missing")), -1);
    EXPECT_EQ(TfmSFiles::FileSizeOf(folder.path().string()), -1);

    // A sparse file beyond 2 GiB: its real size is shown, and Add refuses it.
    const std::string big = folder.file("big.iso");
    // The comma operator first creates the empty file with WriteFile, then passes `big` to
    // resize_file. That extends it to 3 × 1073741824 bytes without writing data.
    std::filesystem::resize_file((test::WriteFile(big, ""), big), 3221225472LL);
    EXPECT_EQ(TfmSFiles::FileSizeOf(big), 3221225472LL);
    prompter.asked.clear();
    prompter.pathAnswers = {big};
    Click("lvFileSize");
    // The field shows the full 64-bit size. Only Add applies the 32-bit limit, so the refusal
    // comes at the click and lists no row.
    EXPECT_EQ(Edit("eFileSize")->text(), "3221225472");
    Edit("eFiles1")->setText("big.iso");
    Click("btnFilesAdd");
    EXPECT_EQ(FileCount(), 0);
    EXPECT_EQ(prompter.asked.back().kind, platform::MsgKind::Warning);
}

// The size picker starts in the Local Folder when it exists and in the application folder when it
// does not. For file: it starts in the server path, whatever the Local Folder holds.
TEST_F(ServerFileDialogTest, SizeFromFileStartsInTheUpdatesLocalFolderWithEveryFile)
{
    const std::filesystem::path local = folder.path() / "release";
    std::filesystem::create_directories(local);
    const std::string localText = local.string() + "/";
    const std::string serverFolder = folder.path().string() + "/";
    struct Case {
        const char* protocol;
        std::string localFolder;
        std::string start;
    };
    const Case cases[] = {
        {" http:", localText, localText},
        {" http:", localText + "missing/", platform::AppDir()},
        {" file:", "", serverFolder},
    };
    for (const Case& c : cases) {
        // const char* plus std::string gives a std::string, so the trace names both protocol and
        // folder.
        SCOPED_TRACE(c.protocol + c.localFolder);
        Open();
        List("cbLocation1")->setCurrentText(c.protocol);
        if (std::string(c.protocol) == " file:")
            Edit("tEdit3")->setText(QString::fromStdString(serverFolder));
        Edit("eLocalFolder")->setText(QString::fromStdString(c.localFolder));
        Next();
        prompter.asked.clear();
        Click("lvFileSize");
        ASSERT_EQ(prompter.asked.size(), 1u);
        // "open" marks a file-picker request, as distinct from a "message" box.
        EXPECT_EQ(prompter.asked[0].what, "open");
        EXPECT_EQ(prompter.asked[0].text, c.start);
    }
}

// Rows loaded from a stored file start with no current row. Delete waits for a selection and turns
// off again once the selection is cleared.
TEST_F(ServerFileDialogTest, DeleteIsOffUntilARowIsSelected)
{
    TvlServer stored;
    stored.VersionNumber = "1.01";
    stored.ServerFiles.Add().FileName = "a.dll";
    stored.ServerFiles.Add().FileName = "b.dll";
    // The file is written where Open reads it, at the output folder plus target.fileName.
    Store(stored);
    Open();
    Next();
    ASSERT_EQ(FileCount(), 2);
    EXPECT_FALSE(Button("btnFilesDelete")->isEnabled()) << "loaded rows, none selected";
    SelectFile(1);
    EXPECT_TRUE(Button("btnFilesDelete")->isEnabled());
    Click("btnFilesDelete");
    EXPECT_EQ(Column(0), std::vector<std::string>{"a.dll"});
    Files()->clearSelection();
    EXPECT_FALSE(Button("btnFilesDelete")->isEnabled());
}

// A long target leaves the file names their room: the target is shortened in its middle and
// shows whole in its tooltip; with short texts the file name takes the room left over.
TEST_F(ServerFileDialogTest, TheFilesColumnKeepsItsRoomWhenATargetIsLong)
{
    // Three runs of 40 characters joined by "/" make a target far wider than the column can get at
    // this dialog size.
    const std::string longSub(40, 'x');
    struct Case {
        const char* name;
        std::string subDir;
        bool targetCut;
    };
    const Case cases[] = {
        {"short target", "Data", false},
        {"long target", longSub + "/" + longSub + "/" + longSub, true},
    };
    // One fixed size for every case, so the widths compare against the same viewport.
    dialog.resize(640, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        dialog.show();
        Next();
        AddFile("Setup.exe", 0, c.subDir, "1000");
        AddFile("Data/MyApp.exe", 0, "", "20");
        // The column widths are applied through queued events, so they are only final after this
        // call.
        QApplication::processEvents();
        QTreeView* list = Files();
        const QFontMetrics metrics = list->fontMetrics();
        const int room = list->viewport()->width();
        const int fileWidth = list->columnWidth(0);
        EXPECT_GT(fileWidth, metrics.horizontalAdvance("Data/MyApp.exe")) << "names shown whole";
        EXPECT_GE(list->columnWidth(1), metrics.horizontalAdvance("Target Directory"));
        // Columns 2 and 3 are hidden, so columns 0, 1 and 4 share the viewport width exactly, with
        // no scroll range left over.
        EXPECT_EQ(fileWidth + list->columnWidth(1) + list->columnWidth(4), room) << "the columns fill the list";
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "and nothing lies beyond it";
        const QString shown = FileCell(0, 1);
        // The model holds the whole target text, and shortening happens only when the cell is
        // drawn. A text wider than its column therefore means it is shown cut.
        EXPECT_EQ(list->columnWidth(1) < metrics.horizontalAdvance(shown), c.targetCut);
        // The tooltip returns the same whole text, so the full target stays readable.
        EXPECT_EQ(FileCell(0, 1, Qt::ToolTipRole), shown);
        dialog.hide();
    }
}

// SetClock replaces the time source, so Generate writes a known stamp in the form yyyy-MM-dd
// HH:mm:ss.
TEST_F(ServerFileDialogTest, GenerateTakesTheClock)
{
    dialog.SetClock([] { return QDateTime(QDate(2007, 2, 3), QTime(14, 5, 9)); });
    Open();
    Next();
    AddFile("a");
    Next();
    // With neither a date nor a number, the version page keeps Next off. Generate fills the date,
    // which is enough to turn it on.
    EXPECT_FALSE(Button("btnNext")->isEnabled());
    Click("lvGenerate");
    EXPECT_EQ(Edit("eVersion1")->text(), "2007-02-03 14:05:09");
    EXPECT_TRUE(Button("btnNext")->isEnabled());
}

// The expected list shows which names are offered, each after a leading space and below " None" at
// index 0. readme.txt, the bare "exe" and the lower-case appimage name are left out.
TEST_F(ServerFileDialogTest, ExecuteListOffersTheListedSetupProgramsByName)
{
    Open();
    List("cbUpdateMethod")->setCurrentIndex(1);
    ToOptionsPage({"Setup.exe", "setup.EXE", "Data/setup.exe", "install.sh", "app.run", "My.AppImage",
                   "x.appimage", "readme.txt", "exe"});
    EXPECT_EQ(ExecuteItems(), (std::vector<std::string>{" None", " Setup.exe", " setup.exe", " install.sh",
                                                        " app.run", " My.AppImage"}));
    EXPECT_EQ(List("eOptions2")->currentIndex(), 0);

    // Without a loaded file a choice does not survive going back.
    List("eOptions2")->setCurrentIndex(2);
    // Back and Next rebuild the list from the rows. With no ExeFile loaded, the selection falls
    // back to " None".
    Back();
    Next();
    EXPECT_EQ(List("eOptions2")->currentIndex(), 0);
}

// A row stored as "Data\setup.exe" is offered by its file name alone. Because it matches the
// loaded ExeFile, it is selected on arrival and saved back unchanged.
TEST_F(ServerFileDialogTest, ALoadedExeFileIsSelectedAgainAndSavedAgain)
{
    TvlServer stored;
    stored.Protocol = "http:";
    stored.FilePath = "host/upd/";
    stored.Port = 80;
    stored.VersionNumber = "1";
    stored.UpgradeMethod = TvlUpgradeMethod::umUseExternalSetup;
    stored.ExeFile = "setup.exe";
    stored.ServerFiles.Add().FileName = "readme.txt";
    stored.ServerFiles.Add().FileName = "Data\\setup.exe";  // written where "\" separates folders
    Store(stored);

    Open();
    // No files are added: the two loaded rows already let the files page go on.
    ToOptionsPage({});
    EXPECT_EQ(ExecuteItems(), (std::vector<std::string>{" None", " setup.exe"}));
    EXPECT_EQ(List("eOptions2")->currentText(), " setup.exe");
    ASSERT_TRUE(dialog.Finish());
    EXPECT_EQ(server.ExeFile, "setup.exe");
}

// The exit-code field keeps only digit keys: letters, "-" and space are dropped. Backspace comes
// as a character key and is dropped too, while Delete is not a character key and edits normally.
TEST_F(ServerFileDialogTest, ExitCodeTakesDigitKeysOnly)
{
    Open();
    List("cbUpdateMethod")->setCurrentIndex(1);
    ToOptionsPage();
    QLineEdit* exitCode = Edit("eOptions5");
    exitCode->clear();
    QTest::keyClicks(exitCode, "1a2-3 4");
    EXPECT_EQ(exitCode->text(), "1234");
    QTest::keyClick(exitCode, Qt::Key_Backspace);
    EXPECT_EQ(exitCode->text(), "1234") << "Backspace is a character key, and discarded";
    QTest::keyClick(exitCode, Qt::Key_Home);
    QTest::keyClick(exitCode, Qt::Key_Delete);
    EXPECT_EQ(exitCode->text(), "234");
    ExpectDigitKeysOnly(exitCode);
}

// The port field uses the same digit-only key filter.
TEST_F(ServerFileDialogTest, PortTakesDigitKeysOnlyAsInTheClientDialog)
{
    Open();
    QLineEdit* port = Edit("nEdit1");
    port->clear();
    QTest::keyClicks(port, "8o8");
    EXPECT_EQ(port->text(), "88");
    ExpectDigitKeysOnly(port);
}

}  // namespace
}  // namespace vellum::dialogs
