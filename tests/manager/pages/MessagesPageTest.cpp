/*
 * Drives a MessagesPage through its grid, its reset button and its LoadFrom/SaveTo pair with a
 * TvlClient, checking that the 35 message rows round-trip through MsgStrs. The fixture resets the
 * page before each test, so every test starts from DefaultMessages.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

#include "dialogs/GuiTestApp.h"
#include "manager/pages/ManagerMessages.h"
#include "manager/pages/MessagesPage.h"
#include "model/TvlClient.h"

namespace vellum::manager {
namespace {

class MessagesPageTest : public test::WithGuiApp, public ::testing::Test {
protected:
    MessagesPageTest() { page.Reset(); }
    // The grid is looked up by its object name, so every test here depends on the page naming it
    // GridView3.
    QTableWidget* Grid() { return page.findChild<QTableWidget*>("GridView3"); }

    MessagesPage page;
};

TEST_F(MessagesPageTest, ResetFillsTheDefaultsAndSavingWritesAll35)
{
    ASSERT_EQ(Grid()->rowCount(), kMessageCount);
    TvlClient client;
    client.MsgStrs = {"old"};
    // The one stale entry is replaced, not appended to: the saved list holds exactly 35.
    page.SaveTo(client);
    ASSERT_EQ(client.MsgStrs.size(), 35u);
    EXPECT_EQ(client.MsgStrs[25], "A newer version of %s was released.");
    EXPECT_EQ(client.MsgStrs[33], "Error: 404 - File not found or inaccessible: ");
    for (int i = 0; i < kMessageCount; ++i)
        EXPECT_EQ(client.MsgStrs[static_cast<size_t>(i)], DefaultMessages()[static_cast<size_t>(i)]);
}

TEST_F(MessagesPageTest, LoadingAShortListKeepsTheDefaultsBehindItAndIgnoresExtraLines)
{
    TvlClient stored;
    for (int i = 0; i < 20; ++i)
        stored.MsgStrs.push_back("stored " + std::to_string(i));
    // Twenty entries fill rows 0 to 19; rows 20 onward still show what Reset put there.
    page.LoadFrom(stored);
    EXPECT_EQ(page.Message(19), "stored 19");
    EXPECT_EQ(page.Message(20), DefaultMessages()[20]);

    for (int i = 20; i < 40; ++i)
        stored.MsgStrs.push_back("stored " + std::to_string(i));
    // With forty entries only the first 35 reach rows and entries 35 to 39 are dropped, so row 34
    // holds "stored 34".
    page.LoadFrom(stored);
    TvlClient saved;
    page.SaveTo(saved);
    ASSERT_EQ(saved.MsgStrs.size(), 35u);
    EXPECT_EQ(saved.MsgStrs[34], "stored 34");
}

TEST_F(MessagesPageTest, EditedRowsMarkTheProjectAndResetButtonRestoresThem)
{
    QSignalSpy edits(&page, &MessagesPage::edited);
    // Editing a cell directly emits edited once.
    Grid()->item(25, 0)->setText("Nouvelle version de %s.");
    EXPECT_EQ(edits.count(), 1);
    EXPECT_EQ(page.Message(25), "Nouvelle version de %s.");

    page.findChild<QPushButton*>("btnResetMsgs")->click();
    EXPECT_EQ(page.Message(25), "A newer version of %s was released.");
    // At least one more signal rather than exactly one, since how many a reset of all rows emits
    // is not pinned here.
    EXPECT_GE(edits.count(), 2);
}

}  // namespace
}  // namespace vellum::manager
