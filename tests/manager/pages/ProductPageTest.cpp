/*
 * Checks SecurityStamp, the digest of the executable name shown on the product page, and the
 * ProductPage itself: the stamp follows the name field as it changes, Reset and LoadFrom set it,
 * SaveTo writes title, file name and stamp into a TvlClient, the generate button fills the date
 * stamp and the browse button asks the prompter for a file.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include "dialogs/GuiTestApp.h"
#include "manager/pages/ProductPage.h"
#include "manager/pages/SecurityStamp.h"
#include "model/TvlClient.h"
#include "platform/Folders.h"
#include "support/ScriptedPrompter.h"

namespace vellum::manager {
namespace {

// Expected stamps are fixed strings compared as they are.
constexpr const char* kAbcStamp = "{ 82B32-8F46-BB6F-8B78-5605F-B03B2-B99A4 }";
constexpr const char* kEmptyStamp = "{ D41D8-CD98-F00B-204E-98009-98ECF-8427E }";

TEST(SecurityStamp, IsTheDashedDigestOfTheTrimmedName)
{
    // Whitespace of these kinds at either end is trimmed before the digest, and an all-space name
    // stamps like the empty one; letter case is kept, so ABC.EXE stamps differently.
    const char* cases[][2] = {
        {"abc.exe", kAbcStamp},
        {"  abc.exe ", kAbcStamp},
        {"\tabc.exe\r\n", kAbcStamp},
        {"ABC.EXE", "{ 0A7ED-9348-781E-D3A7-E0F0C-1318D-D41DB }"},
        {"", kEmptyStamp},
        {"   ", kEmptyStamp},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecurityStamp(c[0]), c[1]) << '"' << c[0] << '"';
}

class ProductPageTest : public test::WithGuiApp, public ::testing::Test {
protected:
    QLineEdit* Edit(const char* name) { return page.findChild<QLineEdit*>(name); }
    std::string Stamp() { return page.findChild<QLabel*>("ssLabel")->text().toStdString(); }

    test::ScriptedPrompter prompter;
    // Declared after prompter because the page takes it and members are built in declaration
    // order.
    ProductPage page{prompter};
};

TEST_F(ProductPageTest, ExecutableNameDrivesTheStampAndEveryFieldMarksAnEdit)
{
    QSignalSpy edits(&page, &ProductPage::edited);
    // The stamp updates as the name is typed; the leading space is trimmed, so it matches
    // kAbcStamp.
    Edit("eProduct2")->setText(" abc.exe");
    EXPECT_EQ(Stamp(), kAbcStamp);
    Edit("eProduct1")->setText("Title");
    Edit("eProduct3")->setText("1.0");
    Edit("eProduct4")->setText("today");
    // Four fields changed, four signals: one edited per field change.
    EXPECT_EQ(edits.count(), 4);
    Edit("eProduct2")->setText(" abc.Exe");
    // Only the case of the extension differs, and that alone changes the stamp.
    EXPECT_NE(Stamp(), kAbcStamp);
}

TEST_F(ProductPageTest, ResetLeavesTheStampOfTheEmptyNameOnlyWhenANameWasThere)
{
    page.Reset();
    // On a fresh page Reset leaves the stamp label empty.
    EXPECT_EQ(Stamp(), "");

    page.SetExecName("abc.exe");
    page.SetTitle("t");
    page.SetVersion("v");
    page.SetDateStamp("d");
    page.Reset();
    // After a name was set, Reset clears it and shows the stamp of the empty name instead of an
    // empty label.
    EXPECT_EQ(Stamp(), kEmptyStamp);
    EXPECT_EQ(page.Title() + page.ExecName() + page.Version() + page.DateStamp(), "");
}

TEST_F(ProductPageTest, SavesTitleNameAndStampAndLoadsTheStoredStamp)
{
    page.SetTitle("My App");
    page.SetExecName("abc.exe");
    page.SetVersion("1.0");
    TvlClient client;
    page.SaveTo(client);
    EXPECT_EQ(client.AppName, "My App");
    EXPECT_EQ(client.AppFile, "abc.exe");
    EXPECT_EQ(client.SecurityCode, kAbcStamp);
    EXPECT_EQ(client.VerNumber, "");  // the product version goes into the entries, not here

    client.SecurityCode = "{ stored }";
    // LoadFrom takes the stored SecurityCode as it is rather than deriving it from AppFile.
    page.LoadFrom(client);
    EXPECT_EQ(page.SecurityStamp(), "{ stored }");
    EXPECT_EQ(page.ExecName(), "abc.exe");
}

TEST_F(ProductPageTest, GenerateFormatsTheLocalTime)
{
    EXPECT_EQ(ProductPage::FormatDateStamp(QDateTime(QDate(2007, 3, 2), QTime(9, 5, 3))), "2007-03-02 09:05:03");
    EXPECT_EQ(ProductPage::FormatDateStamp(QDateTime(QDate(2006, 10, 1), QTime(21, 8, 42))), "2006-10-01 21:08:42");

    // One second back because the stamp keeps whole seconds only, so a stamp cut to the second can
    // lie just before the current moment.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    page.findChild<QPushButton*>("lvGenerate")->click();
    const QDateTime stamped = QDateTime::fromString(QString::fromStdString(page.DateStamp()), "yyyy-MM-dd HH:mm:ss");
    ASSERT_TRUE(stamped.isValid()) << page.DateStamp();
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, QDateTime::currentDateTime());
}

TEST_F(ProductPageTest, BrowseTakesTheChosenFileNameWithoutItsFolder)
{
    // Answers are used in order: the first browse gets a path, the second a nullopt, which acts as
    // a cancel.
    prompter.pathAnswers = {std::string("/apps/Tool.EXE"), std::nullopt};
    auto* browse = page.findChild<QToolButton*>("SpeedButton1");

    browse->click();
    EXPECT_EQ(page.ExecName(), "Tool.EXE");
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].what, "open");
    // With no browse folder set, the file dialog starts at the application's folder.
    EXPECT_EQ(prompter.asked[0].text, platform::AppDir());

    page.SetBrowseFolder("/opt/vellum");
    browse->click();  // cancelled
    // A cancelled browse leaves the name as it was.
    EXPECT_EQ(page.ExecName(), "Tool.EXE");
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_EQ(prompter.asked[1].text, "/opt/vellum");
}

}  // namespace
}  // namespace vellum::manager
