/*
 * Drives the dialog that adds or edits one update entry of a client (`TfmCFiles`), reaching its
 * widgets by object name and checking what lands in `client.InfoFiles`. `Load(client, index,
 * product)` fills the widgets: index -1 adds a new entry, and any other index edits that entry.
 * `Save` checks the fields and writes them back, returning false and changing no entry when it
 * refuses. `Execute` runs the dialog modally, so the tests queue their clicks and keys with
 * `QTimer::singleShot(0, ...)` to act once its event loop runs. A `ScriptedPrompter` records every
 * message box and folder choice and supplies the scripted folder answers.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <string>
#include <tuple>
#include <vector>

#include "dialogs/DigitKeyTable.h"
#include "dialogs/Mnemonics.h"
#include "dialogs/GuiTestApp.h"
#include "dialogs/TfmCFiles.h"
#include "model/Scramble.h"
#include "model/TvlClient.h"
#include "support/ScriptedPrompter.h"

namespace vellum::dialogs {
namespace {

// Counts must match, then each listed field is compared entry by entry in order. Fields not listed
// are not compared.
bool SameEntries(const TInfoFiles& a, const TInfoFiles& b)
{
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i) {
        const TInfoFile& x = a.Item(i);
        const TInfoFile& y = b.Item(i);
        if (std::tie(x.URL, x.UserName, x.Password, x.VersionControl, x.VersionDate, x.VersionDateAutoSet,
                     x.VersionNumber, x.UpgradeMsg, x.FileName, x.FileDesc, x.URLPrefix, x.Login, x.Port,
                     x.FTPPassive) !=
            std::tie(y.URL, y.UserName, y.Password, y.VersionControl, y.VersionDate, y.VersionDateAutoSet,
                     y.VersionNumber, y.UpgradeMsg, y.FileName, y.FileDesc, y.URLPrefix, y.Login, y.Port,
                     y.FTPPassive))
            return false;
    }
    return true;
}

void AddEntry(TvlClient& client, const std::string& fileName)
{
    client.InfoFiles.Add().FileName = fileName;
}

// `WithGuiApp` comes first among the bases, so it is constructed before the members, the dialog
// among them.
class ClientFileDialogTest : public test::WithGuiApp, public ::testing::Test {
protected:
    // Every box the dialog shows carries the program's name.
    void TearDown() override
    {
        // Only asks of the "message" kind are checked; folder choices carry their own titles.
        for (const auto& asked : prompter.asked) {
            if (asked.what == "message") {
                EXPECT_EQ(asked.title, "Vellum") << asked.text;
            }
        }
    }

    template <class W>
    W* Find(const char* name)
    {
        // A missing widget records a failure that names it.
        auto* widget = dialog.findChild<W*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
    // The protocol items start with a space, as in " http:", and are chosen by their full text.
    void SelectProtocol(const char* item) { Find<QComboBox>("cbEdit1")->setCurrentText(item); }

    // The product's executable name, version number and date stamp, in that order.
    TfmCFiles::Product product{"MyApp.EXE", "1.2.3", "2007-03-02 09:05:03"};
    TvlClient client;
    test::ScriptedPrompter prompter;
    // `prompter` is declared before `dialog`, so it already exists when the dialog is constructed
    // with it.
    TfmCFiles dialog{prompter};
};

// The name is the executable's name without its last extension, with only A-Z lowered, then `_`, a
// number of at least two digits and `.inf`. The number starts at the entry count plus one and goes
// up while the name is taken. With 01 and 03 taken, it starts at 3, finds it taken and gives 04.
// With only 02 taken, it starts at 2 and gives 03.
TEST(ProposedFileName, CountsOnFromTheNumberOfEntriesAndSkipsTakenNames)
{
    test::GuiApp();
    struct Case {
        std::string execName;
        std::vector<std::string> entries;
        std::string expected;
    };
    std::vector<std::string> hundred;
    // `hundred` holds 99 names, app_01 to app_99, so the proposal reaches 100 and three digits.
    for (int n = 1; n <= 99; ++n)
        hundred.push_back((n < 10 ? "app_0" : "app_") + std::to_string(n) + ".inf");
    const Case cases[] = {
        {"MyApp.EXE", {}, "myapp_01.inf"},
        {"MyApp.EXE", {"myapp_01.inf", "myapp_03.inf"}, "myapp_04.inf"},
        {"MyApp.EXE", {"myapp_02.inf"}, "myapp_03.inf"},  // the free number 1 is never used
        {"MyApp.EXE", {"MYAPP_02.inf"}, "myapp_02.inf"},  // names compare case-sensitively
        {"tool.setup.exe", {}, "tool.setup_01.inf"},
        {"NoDot", {}, "nodot_01.inf"},
        {"Ärger.EXE", {}, "Ärger_01.inf"},  // only A-Z are lowered
        {"", {}, "_01.inf"},
        {"app.exe", hundred, "app_100.inf"},
    };
    for (const Case& c : cases) {
        TvlClient client;
        for (const std::string& name : c.entries)
            AddEntry(client, name);
        EXPECT_EQ(TfmCFiles::ProposedFileName(client, c.execName), c.expected) << c.execName;
    }
}

TEST_F(ClientFileDialogTest, AddModeProposesDefaultsAndSavesANewEntry)
{
    // Adding offers the proposed name, http on port 80, the example web path, login off, and
    // date-stamp version control showing the product's version.
    dialog.Load(client, -1, product);
    EXPECT_EQ(Edit("tEdit1")->text(), "myapp_01.inf");
    EXPECT_EQ(Find<QComboBox>("cbEdit1")->currentText(), " http:");
    EXPECT_EQ(Edit("nEdit1")->text(), "80");
    EXPECT_EQ(Edit("tEdit3")->text(), TfmCFiles::kExampleWebPath);
    EXPECT_FALSE(Find<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_FALSE(Edit("tEdit4")->isEnabled());
    EXPECT_EQ(Find<QComboBox>("cbEdit2")->currentText(), " Date Stamp");
    EXPECT_EQ(Find<QLabel>("lblVersionStamp")->text(), "1.2.3");

    // The description is trimmed on save, and the second version-control item stores byVersion
    // with the product's number and date.
    Edit("tEdit2")->setText("  Full Program Update ");
    Find<QComboBox>("cbEdit2")->setCurrentIndex(1);
    ASSERT_TRUE(dialog.Save());

    ASSERT_EQ(client.InfoFiles.Count(), 1);
    const TInfoFile& entry = client.InfoFiles.Item(0);
    EXPECT_EQ(entry.FileName, "myapp_01.inf");
    EXPECT_EQ(entry.FileDesc, "Full Program Update");
    EXPECT_EQ(entry.URLPrefix, "http:");
    EXPECT_EQ(entry.URL, TfmCFiles::kExampleWebPath);
    EXPECT_EQ(entry.Port, 80);
    EXPECT_EQ(entry.VersionControl, TvlVersionControl::byVersion);
    EXPECT_EQ(entry.VersionNumber, "1.2.3");
    EXPECT_EQ(entry.VersionDate, "2007-03-02 09:05:03");
    EXPECT_TRUE(entry.VersionDateAutoSet);  // not the dialog's
    EXPECT_FALSE(entry.FTPPassive);
}

// A duplicate name is refused after trimming and compared case-sensitively, but an entry may keep
// its own name. Adding " myapp_01.inf " is refused, "MyApp_01.inf" is saved, renaming entry 1 to
// entry 0's name is refused, and entry 0 keeping its name is saved.
TEST_F(ClientFileDialogTest, RefusesADuplicateNameButNotTheEntryItselfNorAnotherCase)
{
    AddEntry(client, "myapp_01.inf");
    AddEntry(client, "other.inf");

    struct Case {
        int editIndex;
        const char* name;
        bool saved;
    };
    const Case cases[] = {
        {-1, " myapp_01.inf ", false},  // trimmed before the comparison
        {-1, "MyApp_01.inf", true},
        {1, "myapp_01.inf", false},
        {0, "myapp_01.inf", true},
    };
    for (const Case& c : cases) {
        // Each case works on a copy, so `client` stays unchanged as the reference for "nothing may
        // change".
        TvlClient copy;
        copy.InfoFiles.CopyFrom(client.InfoFiles);
        prompter.asked.clear();
        dialog.Load(copy, c.editIndex, product);
        Edit("tEdit1")->setText(c.name);
        Edit("tEdit2")->setText("changed");
        EXPECT_EQ(dialog.Save(), c.saved) << c.name;
        if (c.saved) {
            EXPECT_TRUE(prompter.asked.empty());
            continue;
        }
        ASSERT_EQ(prompter.asked.size(), 1u);
        EXPECT_EQ(prompter.asked[0].kind, platform::MsgKind::Warning);
        EXPECT_EQ(prompter.asked[0].text, "File name already exists. Cannot save.");
        EXPECT_TRUE(SameEntries(copy.InfoFiles, client.InfoFiles)) << "nothing may change";
        EXPECT_EQ(Edit("tEdit1")->text(), c.name) << "the dialog keeps what was typed";
    }
}

// Each choice replaces the port and path, even typed ones. Choosing file: shows the browse button
// (`Button5`) and hides the port field and its label; the others do the reverse.
TEST_F(ClientFileDialogTest, ProtocolChoiceSetsPortPathAndBrowseButton)
{
    dialog.Load(client, -1, product);
    struct Case {
        const char* item;
        const char* port;
        const char* path;
        bool folder;
    };
    const Case cases[] = {
        {" file:", "0", "/mydirectory/updates/", true},
        {" https:", "443", TfmCFiles::kExampleWebPath, false},
        {" ftp:", "21", TfmCFiles::kExampleWebPath, false},
        {" http:", "80", TfmCFiles::kExampleWebPath, false},
    };
    for (const Case& c : cases) {
        Edit("tEdit3")->setText("typed before");
        Edit("nEdit1")->setText("1234");
        SelectProtocol(c.item);
        EXPECT_EQ(Edit("nEdit1")->text(), c.port) << c.item;
        EXPECT_EQ(Edit("tEdit3")->text(), c.path) << c.item;
        EXPECT_EQ(Find<QPushButton>("Button5")->isHidden(), !c.folder) << c.item;
        EXPECT_EQ(Edit("nEdit1")->isHidden(), c.folder) << c.item;
        EXPECT_EQ(Find<QLabel>("lblPort")->isHidden(), c.folder) << c.item;
    }
}

// Editing shows the entry's own values, the password unscrambled and the user field enabled
// because login is on. A following add resets the protocol, port and browse button to the add
// defaults.
TEST_F(ClientFileDialogTest, EditModeShowsTheEntryAndAFollowingAddStartsOver)
{
    TInfoFile& entry = client.InfoFiles.Add();
    entry.FileName = "files.inf";
    entry.URLPrefix = "file:";
    entry.URL = "/srv/updates";
    entry.Port = 7;
    entry.Login = true;
    entry.UserName = "ann";
    entry.Password = ScrambleText("secret");
    entry.VersionControl = TvlVersionControl::byVersion;

    dialog.Load(client, 0, product);
    EXPECT_EQ(Edit("tEdit1")->text(), "files.inf");
    EXPECT_EQ(Find<QComboBox>("cbEdit1")->currentText(), " file:");
    EXPECT_FALSE(Find<QPushButton>("Button5")->isHidden());
    EXPECT_TRUE(Edit("nEdit1")->isHidden());
    EXPECT_EQ(Edit("tEdit3")->text(), "/srv/updates");  // the entry wins over the rule's defaults
    EXPECT_EQ(Edit("nEdit1")->text(), "7");
    EXPECT_TRUE(Edit("tEdit4")->isEnabled());
    EXPECT_EQ(Edit("tEdit5")->text(), "secret");
    EXPECT_EQ(Find<QComboBox>("cbEdit2")->currentText(), " Version Number");

    dialog.Load(client, -1, product);
    EXPECT_EQ(Find<QComboBox>("cbEdit1")->currentText(), " http:");
    EXPECT_EQ(Edit("nEdit1")->text(), "80");
    EXPECT_FALSE(Edit("nEdit1")->isHidden());
    EXPECT_TRUE(Find<QPushButton>("Button5")->isHidden());
}

// An unknown prefix matches no item, so the combo box keeps the protocol chosen before, and saving
// stores that protocol in the entry.
TEST_F(ClientFileDialogTest, UnknownPrefixKeepsThePreviousProtocol)
{
    AddEntry(client, "odd.inf");
    client.InfoFiles.Item(0).URLPrefix = "gopher:";
    client.InfoFiles.Item(0).URL = "somewhere";
    dialog.Load(client, -1, product);
    SelectProtocol(" ftp:");
    dialog.Load(client, 0, product);
    EXPECT_EQ(Find<QComboBox>("cbEdit1")->currentText(), " ftp:");
    EXPECT_EQ(Edit("tEdit3")->text(), "somewhere");
    ASSERT_TRUE(dialog.Save());
    EXPECT_EQ(client.InfoFiles.Item(0).URLPrefix, "ftp:");
}

// On edit the product's stamps are saved as given, while on add they are trimmed.
TEST_F(ClientFileDialogTest, EditingTakesTheProductsCurrentStampsAsTheyAre)
{
    AddEntry(client, "a.inf");
    client.InfoFiles.Item(0).VersionNumber = "1.0";
    dialog.Load(client, 0, {"MyApp.exe", " 2.0 ", "2008-01-01 00:00:00"});
    ASSERT_TRUE(dialog.Save());
    EXPECT_EQ(client.InfoFiles.Item(0).VersionNumber, " 2.0 ");  // trimmed only when adding
    EXPECT_EQ(client.InfoFiles.Item(0).VersionDate, "2008-01-01 00:00:00");

    dialog.Load(client, -1, {"MyApp.exe", " 2.0 ", " 2008 "});
    ASSERT_TRUE(dialog.Save());
    EXPECT_EQ(client.InfoFiles.Item(1).VersionNumber, "2.0");
    EXPECT_EQ(client.InfoFiles.Item(1).VersionDate, "2008");
}

TEST_F(ClientFileDialogTest, EveryButtonShownHasItsOwnMnemonic)
{
    dialog.Load(client, -1, product);
    // The file: choice shows the browse button, and showing the dialog makes the visible buttons
    // count.
    SelectProtocol(" file:");  // shows Browse...
    dialog.show();
    test::ExpectOwnMnemonics(&dialog, "client file dialog");
    dialog.hide();
}

TEST_F(ClientFileDialogTest, PortFieldDropsCharactersOtherThanDigitsAndBackspaceOnly)
{
    dialog.Load(client, -1, product);
    ExpectDigitKeysOnly(Edit("nEdit1"));
}

// Return in the port field saves and Escape cancels, as elsewhere in the dialog. A 2-second timer
// rejects the dialog and marks the key swallowed if neither arrives. Only the Return case adds an
// entry, hence one at the end.
TEST_F(ClientFileDialogTest, ReturnAndEscapeInThePortFieldSaveAndCancelAsAnywhereInTheDialog)
{
    struct Case {
        Qt::Key key;
        const char* text;
        bool saved;
    };
    const Case cases[] = {{Qt::Key_Return, "\r", true}, {Qt::Key_Escape, "\x1b", false}};
    for (const Case& c : cases) {
        // A zero timeout fires once `Execute` has entered its event loop, with the dialog already
        // loaded.
        QTimer::singleShot(0, &dialog, [&] {
            Edit("nEdit1")->setFocus();
            QTest::sendKeyEvent(QTest::Click, Edit("nEdit1"), c.key, QString::fromLatin1(c.text), Qt::NoModifier);
        });
        // A swallowed key would leave the dialog open.
        bool swallowed = false;
        QTimer fallback;
        fallback.setSingleShot(true);
        QObject::connect(&fallback, &QTimer::timeout, &dialog, [&] {
            swallowed = true;
            dialog.reject();
        });
        fallback.start(2000);
        EXPECT_EQ(dialog.Execute(client, -1, product), c.saved) << c.text;
        EXPECT_FALSE(swallowed) << c.text;
    }
    EXPECT_EQ(client.InfoFiles.Count(), 1);
}

TEST_F(ClientFileDialogTest, PortThatIsNoNumberIsRefused)
{
    // An empty, blank or partly numeric port is refused with one warning and adds no entry.
    for (const char* text : {"", "  ", "12ab"}) {
        prompter.asked.clear();
        dialog.Load(client, -1, product);
        Edit("nEdit1")->setText(text);
        EXPECT_FALSE(dialog.Save()) << text;
        EXPECT_EQ(client.InfoFiles.Count(), 0);
        ASSERT_EQ(prompter.asked.size(), 1u);
        EXPECT_EQ(prompter.asked[0].kind, platform::MsgKind::Warning);
    }
}

// With login off, the password field is disabled, yet the trimmed user name and the trimmed,
// scrambled password are still stored.
TEST_F(ClientFileDialogTest, LoginDataIsTrimmedScrambledAndStoredEvenWithLoginOff)
{
    dialog.Load(client, -1, product);
    EXPECT_FALSE(Edit("tEdit5")->isEnabled());
    Edit("tEdit4")->setText(" bob ");
    Edit("tEdit5")->setText("  pass word ");
    ASSERT_TRUE(dialog.Save());
    const TInfoFile& entry = client.InfoFiles.Item(0);
    EXPECT_FALSE(entry.Login);
    EXPECT_EQ(entry.UserName, "bob");
    EXPECT_EQ(entry.Password, ScrambleText("pass word"));
}

// An entry's stored password must survive a save that changes only another field.
TEST_F(ClientFileDialogTest, StoredPasswordSurvivesEditingOtherFields)
{
    // Scrambled bytes that are no valid UTF-8 once unscrambled must come back unchanged.
    const std::string stored = ScrambleText(std::string("p\xff\x01q", 4));
    AddEntry(client, "a.inf");
    client.InfoFiles.Item(0).Password = stored;
    dialog.Load(client, 0, product);
    Edit("tEdit2")->setText("new description");
    ASSERT_TRUE(dialog.Save());
    EXPECT_EQ(client.InfoFiles.Item(0).Password, stored);
}

// `Button1` cancels: the password change is dropped and the entries match the snapshot. `Button2`
// saves a new entry, whose proposed name counts on from the existing entry to myapp_02.inf.
TEST_F(ClientFileDialogTest, ExecuteSavesOnSaveAndChangesNothingOnCancel)
{
    AddEntry(client, "a.inf");
    client.InfoFiles.Item(0).Password = ScrambleText("keep");
    const TvlClient& before = client;
    TvlClient snapshot;
    snapshot.InfoFiles.CopyFrom(before.InfoFiles);

    QTimer::singleShot(0, &dialog, [this] {
        Edit("tEdit5")->setText("changed");
        Find<QPushButton>("Button1")->click();
    });
    EXPECT_FALSE(dialog.Execute(client, 0, product));
    EXPECT_TRUE(SameEntries(client.InfoFiles, snapshot.InfoFiles));

    QTimer::singleShot(0, &dialog, [this] { Find<QPushButton>("Button2")->click(); });
    EXPECT_TRUE(dialog.Execute(client, -1, product));
    EXPECT_EQ(client.InfoFiles.Count(), 2);
    EXPECT_EQ(client.InfoFiles.Item(1).FileName, "myapp_02.inf");
}

// The dialog is opened three times and its geometry is taken inside the loop, before cancelling.
// It must be 498 × 360 each time, centred within 2 pixels on the screen's available area rather
// than on the other window.
TEST_F(ClientFileDialogTest, OpensCentredOnTheScreenTheSameWayEveryTime)
{
    QWidget mainWindow;  // another framed window on the screen, as the manager's is
    mainWindow.setGeometry(40, 60, 700, 500);
    mainWindow.show();
    QRect seen[3];
    for (QRect& opening : seen) {
        QTimer::singleShot(0, &dialog, [&] {
            opening = dialog.geometry();
            Find<QPushButton>("Button1")->click();
        });
        dialog.Execute(client, -1, product);
    }
    EXPECT_EQ(seen[0].size(), QSize(498, 360));
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[2], seen[0]);
    const QPoint offCentre = seen[0].center() - dialog.screen()->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 2);
}

TEST_F(ClientFileDialogTest, BrowseFillsThePathWithTheChosenFolder)
{
    dialog.Load(client, -1, product);
    SelectProtocol(" file:");
    // The first browse answers a folder; the second answers nullopt, a cancel, which leaves the
    // path as it was.
    prompter.pathAnswers = {std::string("/srv/updates"), std::nullopt};
    Find<QPushButton>("Button5")->click();
    EXPECT_EQ(Edit("tEdit3")->text(), "/srv/updates");
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].what, "folder");
    EXPECT_EQ(prompter.asked[0].title, "Select the server directory where update files are stored");

    Find<QPushButton>("Button5")->click();  // cancelled
    EXPECT_EQ(Edit("tEdit3")->text(), "/srv/updates");
}

}  // namespace
}  // namespace vellum::dialogs
