/*
 * Tests AgentPage, the manager page that lists a client's update information files and shows the
 * selected entry's settings in read-only detail fields. The fixture builds a scripted prompter, a
 * TvlClient, a ProductPage and one TfmCFiles dialog, and hands all four to the page. Each test
 * fills `client.InfoFiles`, calls `LoadFrom` and then `OnShow`, and drives the page through its
 * buttons. Add and Edit open the fixture's dialog, so the dialog step is queued before the click
 * that opens it. Delete goes through the prompter, and each button click takes the next answer
 * from the list the test sets.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <functional>

#include "dialogs/GuiTestApp.h"
#include "dialogs/TfmCFiles.h"
#include "manager/pages/AgentPage.h"
#include "manager/pages/ProductPage.h"
#include "model/Scramble.h"
#include "model/TvlClient.h"
#include "support/ScriptedPrompter.h"

namespace vellum::manager {
namespace {

class AgentPageTest : public test::WithGuiApp, public ::testing::Test {
protected:
    // The product's version "2.0" is what a newly added entry takes as its VersionNumber, and a
    // non-empty version is what enables Add.
    AgentPageTest()
    {
        product.SetExecName("MyApp.exe");
        product.SetVersion("2.0");
        product.SetDateStamp("2007-03-02 09:05:03");
    }

    // Finds a widget by object name among the page's children, or null if none matches. The
    // helpers below dereference the result, so a renamed widget fails the test with a crash rather
    // than an expectation.
    template <class W>
    W* Find(const char* name)
    {
        return page.findChild<W*>(name);
    }
    QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
    QTableView* List() { return Find<QTableView>("GridView1"); }
    // Changing the current index in column 0 is what makes the page refill its detail fields.
    void Select(int row) { List()->setCurrentIndex(List()->model()->index(row, 0)); }
    QString Detail(const char* name) { return Find<QLineEdit>(name)->text(); }

    // Each description is "about " plus the name, so the text in `eFiles1` shows which entry is
    // selected. `LoadFrom` rebuilds the list from the client after the additions.
    void AddEntries(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            TInfoFile& entry = client.InfoFiles.Add();
            entry.FileName = name;
            entry.FileDesc = std::string("about ") + name;
        }
        page.LoadFrom(client);
    }

    // Runs `step` on the client file dialog once it is up.
    void WhenDialogOpens(std::function<void()> step)
    {
        QTimer::singleShot(0, &dialog, std::move(step));
    }

    test::ScriptedPrompter prompter;
    TvlClient client;
    ProductPage product{prompter};
    dialogs::TfmCFiles dialog{prompter};
    // Members are built in declaration order, so prompter, client, product and dialog exist before
    // the page takes references to them. The factory returns the fixture's own dialog, which the
    // tests can script.
    AgentPage page{prompter, client, product, [this]() -> dialogs::TfmCFiles& { return dialog; }};
};

TEST_F(AgentPageTest, EnteringThePageEnablesTheButtonsByProductAndEntries)
{
    struct Case {
        const char* version;
        bool entries;
        bool add;
    };
    // Only an empty version disables Add. A single space still counts as a version, and Edit and
    // Delete follow only whether there are entries.
    const Case cases[] = {
        {"2.0", false, true},
        {"", true, false},  // Edit and Delete stay usable
        {" ", false, true},
    };
    for (const Case& c : cases) {
        // `Reset` also empties `client.InfoFiles`, so no entry from the previous case carries
        // over.
        page.Reset();
        if (c.entries)
            AddEntries({"a.inf", "b.inf"});
        product.SetVersion(c.version);
        page.OnShow();
        EXPECT_EQ(Button("btnAddClientFile")->isEnabled(), c.add) << c.version;
        EXPECT_EQ(Button("btnEditClientFile")->isEnabled(), c.entries);
        EXPECT_EQ(Button("btnDeleteClientFile")->isEnabled(), c.entries);
        if (c.entries) {
            // Showing a page that has entries selects row 0, so the first entry's description,
            // "about a.inf", fills the details.
            EXPECT_EQ(List()->currentIndex().row(), 0);
            EXPECT_EQ(Detail("eFiles1"), "about a.inf");
        }
    }
}

TEST_F(AgentPageTest, DetailsShowTheSelectedEntryReadOnly)
{
    TInfoFile& entry = client.InfoFiles.Add();
    entry.FileName = "secure.inf";
    entry.URLPrefix = "https:";
    entry.URL = "updates.example.com/app/";
    entry.Port = 443;
    entry.Login = true;
    entry.UserName = "ann";
    entry.Password = ScrambleText("pw");
    entry.VersionControl = TvlVersionControl::byVersion;
    entry.VersionNumber = "1.5";
    client.InfoFiles.Add().FileName = "plain.inf";
    page.LoadFrom(client);
    page.OnShow();

    // Switching rows back and forth reloads the details several times. The checks below show that
    // this neither changes the shown values nor re-scrambles the stored password.
    for (int round = 0; round < 3; ++round) {
        Select(1);
        Select(0);
    }
    EXPECT_EQ(Detail("eFiles2"), "https:");
    EXPECT_EQ(Detail("eFiles3"), "updates.example.com/app/");
    EXPECT_EQ(Detail("eFiles4"), "443");
    EXPECT_EQ(Detail("eFiles6"), "pw");
    EXPECT_EQ(Detail("eFiles7"), "Version Number");
    EXPECT_EQ(Find<QLabel>("eFiles9")->text(), "1.5");
    EXPECT_TRUE(Find<QCheckBox>("cbFiles1")->isChecked());
    // With login on, the label is enabled but its edit field stays disabled, because the details
    // are read-only.
    EXPECT_TRUE(Find<QLabel>("lFiles5")->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>("eFiles5")->isEnabled());
    EXPECT_EQ(client.InfoFiles.Item(0).Password, ScrambleText("pw"));

    // The second entry keeps the defaults: date-stamp control and no login, so every login label
    // goes grey.
    Select(1);
    EXPECT_EQ(Detail("eFiles7"), "Date Stamp");
    EXPECT_FALSE(Find<QCheckBox>("cbFiles1")->isChecked());
    for (const char* label : {"lLogin", "lFiles5", "lFiles6"})
        EXPECT_FALSE(Find<QLabel>(label)->isEnabled()) << label;
}

TEST_F(AgentPageTest, DeleteAsksThenRemovesTheSelectedEntry)
{
    AddEntries({"a.inf", "b.inf", "c.inf"});
    page.OnShow();
    // The spy counts `modifiedAlways`. A declined delete must not emit it, and an accepted one
    // must emit it exactly once.
    QSignalSpy changes(&page, &AgentPage::modifiedAlways);

    Select(1);
    prompter.messageAnswers = {platform::MsgResult::No};
    Button("btnDeleteClientFile")->click();
    EXPECT_EQ(client.InfoFiles.Count(), 3);
    EXPECT_EQ(changes.count(), 0);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, "Are you sure you want to delete this Update file?");
    EXPECT_EQ(prompter.asked[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(prompter.asked[0].kind, platform::MsgKind::Confirmation);
    EXPECT_EQ(prompter.asked[0].title, "Vellum");

    prompter.messageAnswers = {platform::MsgResult::Yes};
    // Deleting "b.inf" at row 1 shifts "c.inf" from index 2 to index 1. The selection then moves
    // to row 0 ("a.inf"), not to the row that followed.
    Button("btnDeleteClientFile")->click();
    ASSERT_EQ(client.InfoFiles.Count(), 2);
    EXPECT_EQ(client.InfoFiles.Item(1).FileName, "c.inf");
    ASSERT_EQ(page.RowCount(), 2);
    EXPECT_EQ(page.RowText(1), "c.inf");
    EXPECT_EQ(List()->currentIndex().row(), 0);
    EXPECT_EQ(Detail("eFiles1"), "about a.inf");
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(AgentPageTest, DeletingTheLastEntryEmptiesTheDetails)
{
    client.InfoFiles.Add().FileName = "only.inf";
    // Login and URL are set so that clearing the details is visible in `eFiles3`, `cbFiles1` and
    // `lLogin`.
    client.InfoFiles.Item(0).Login = true;
    client.InfoFiles.Item(0).URL = "somewhere";
    page.LoadFrom(client);
    page.OnShow();
    prompter.messageAnswers = {platform::MsgResult::Yes};
    Button("btnDeleteClientFile")->click();

    EXPECT_EQ(client.InfoFiles.Count(), 0);
    EXPECT_EQ(page.RowCount(), 0);
    EXPECT_FALSE(Button("btnEditClientFile")->isEnabled());
    EXPECT_FALSE(Button("btnDeleteClientFile")->isEnabled());
    EXPECT_EQ(Detail("eFiles3"), "");
    EXPECT_FALSE(Find<QCheckBox>("cbFiles1")->isChecked());
    EXPECT_FALSE(Find<QLabel>("lLogin")->isEnabled());
}

TEST_F(AgentPageTest, AddAppendsTheSavedEntryAndSelectsIt)
{
    AddEntries({"myapp_01.inf"});
    page.OnShow();
    // `Button2` saves the dialog. With "myapp_01.inf" already listed, the new entry is named
    // "myapp_02.inf" and gets the product's version.
    WhenDialogOpens([this] { dialog.findChild<QPushButton*>("Button2")->click(); });
    Button("btnAddClientFile")->click();

    ASSERT_EQ(client.InfoFiles.Count(), 2);
    EXPECT_EQ(client.InfoFiles.Item(1).FileName, "myapp_02.inf");
    EXPECT_EQ(client.InfoFiles.Item(1).VersionNumber, "2.0");
    ASSERT_EQ(page.RowCount(), 2);
    EXPECT_EQ(page.RowText(1), "myapp_02.inf");
    EXPECT_EQ(List()->currentIndex().row(), 1);
    EXPECT_TRUE(Button("btnEditClientFile")->isEnabled());

    // `Button1` closes the dialog without saving, so both the entry count and the row count stay
    // at 2.
    WhenDialogOpens([this] { dialog.findChild<QPushButton*>("Button1")->click(); });
    Button("btnAddClientFile")->click();
    EXPECT_EQ(client.InfoFiles.Count(), 2);
    EXPECT_EQ(page.RowCount(), 2);
}

TEST_F(AgentPageTest, EditChangesTheSelectedEntryAndItsRow)
{
    AddEntries({"a.inf", "b.inf"});
    page.OnShow();
    Select(1);
    // The version is changed after the page is shown, and the edit still picks up "3.1" when it
    // saves. The typed name "  renamed.inf " is stored trimmed.
    product.SetVersion("3.1");
    WhenDialogOpens([this] {
        dialog.findChild<QLineEdit*>("tEdit1")->setText("  renamed.inf ");
        dialog.findChild<QPushButton*>("Button2")->click();
    });
    Button("btnEditClientFile")->click();

    EXPECT_EQ(client.InfoFiles.Item(1).FileName, "renamed.inf");
    EXPECT_EQ(client.InfoFiles.Item(1).VersionNumber, "3.1");
    EXPECT_EQ(page.RowText(1), "renamed.inf");
    EXPECT_EQ(List()->currentIndex().row(), 1);
    EXPECT_EQ(client.InfoFiles.Count(), 2);
}

TEST_F(AgentPageTest, ResetEmptiesListEntriesAndDetails)
{
    AddEntries({"a.inf"});
    page.OnShow();
    // `Reset` clears the client model as well as the list and the details.
    page.Reset();
    EXPECT_EQ(client.InfoFiles.Count(), 0);
    EXPECT_EQ(page.RowCount(), 0);
    EXPECT_EQ(Detail("eFiles1"), "");
}

}  // namespace
}  // namespace vellum::manager
