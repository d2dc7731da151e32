/*
 * Checks the wizard and internet option pages against a TvlClient: what a new project's first save
 * writes, how check boxes map to bit sets, that loaded settings save back unchanged, that the
 * proxy password is stored scrambled, that bad numbers stop a save before any field is written,
 * and that each control emits edited. Both pages are reset in the fixture's constructor, so tests
 * begin from a new project's defaults and load any other values from a stored client.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>

#include "dialogs/GuiTestApp.h"
#include "manager/pages/InternetOptionsPage.h"
#include "manager/pages/MessagesPage.h"
#include "manager/pages/SchedulePage.h"
#include "manager/pages/WizardOptionsPage.h"
#include "model/Errors.h"
#include "model/Scramble.h"
#include "model/TvlClient.h"

namespace vellum::manager {
namespace {

class OptionsPagesTest : public test::WithGuiApp, public ::testing::Test {
protected:
    OptionsPagesTest()
    {
        wizard.Reset();
        internet.Reset();
    }
    QCheckBox* Box(const QWidget& page, const QString& name) { return page.findChild<QCheckBox*>(name); }
    QLineEdit* Edit(const QWidget& page, const char* name) { return page.findChild<QLineEdit*>(name); }

    WizardOptionsPage wizard;
    InternetOptionsPage internet;
};

TEST_F(OptionsPagesTest, FirstSaveOfANewProjectWritesTheDefaults)
{
    SchedulePage schedule;
    MessagesPage messages;
    schedule.Reset();
    messages.Reset();
    TvlClient client;  // constructor values differ from the pages' defaults on purpose
    // TrayIcon starts true so the false expected below proves the page wrote it rather than left
    // it alone.
    client.TrayIcon = true;
    schedule.SaveTo(client);
    wizard.SaveTo(client);
    internet.SaveTo(client);
    messages.SaveTo(client);

    EXPECT_EQ(client.ShowMessages, 0x03);     // mAskUpgrade, mPromptCancel
    EXPECT_EQ(client.InternetOptions, 0x10);  // ioKeepConnection
    EXPECT_EQ(client.CacheOptions, 0x26);     // reload if no expiry, reload updated, temp files
    EXPECT_EQ(client.ProxyPort, 8080);
    EXPECT_EQ(client.ProxyBypass, "127.0.0.1,");
    EXPECT_EQ(client.ProxyPassword, "");
    EXPECT_EQ(client.AutoCheckDelay, 2000);
    EXPECT_EQ(client.TransferBufferSize, 4096);
    EXPECT_EQ(client.ThreadPriority, TThreadPriority::tpNormal);
    EXPECT_FALSE(client.CreateBackup);
    EXPECT_FALSE(client.TrayIcon);
    EXPECT_FALSE(client.HideFileLocation);
    EXPECT_TRUE(client.StayOnTop);
    EXPECT_TRUE(client.CheckSecurityCode);
    EXPECT_TRUE(client.WarnOnCancel);
    EXPECT_EQ(client.RunMode, TvlRunMode::rmNormal);
    EXPECT_EQ(client.AccessType, TvlAccessType::atPreconfig);
    EXPECT_EQ(client.Schedule, TvlSchedule::schStart);
    EXPECT_EQ(client.MsgStrs.size(), 35u);
    EXPECT_TRUE(client.WizEnabled);  // no control: left as it was
}

TEST_F(OptionsPagesTest, InternetBoxesMapToTheirBitsWithTheThirdBeingTheLast)
{
    struct Case {
        std::vector<int> ticked;  // box numbers
        TvlInternetOptions mask;
    };
    // Going by these cases, box 3 alone sets 0x200 and the other eight boxes fill 0xFF together;
    // {1, 4, 9} gives 0x01 + 0x04 + 0x80 = 0x085.
    const Case cases[] = {
        {{3}, 0x200},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 0x2FF},
        {{1, 4, 9}, 0x085},
        {{}, 0x000},
    };
    for (const Case& c : cases) {
        // Every box is cleared first so one case's ticks don't carry into the next.
        for (int n = 1; n <= 9; ++n)
            Box(internet, QString("cbInternet%1").arg(n))->setChecked(false);
        for (int n : c.ticked)
            Box(internet, QString("cbInternet%1").arg(n))->setChecked(true);
        TvlClient client;
        internet.SaveTo(client);
        EXPECT_EQ(client.InternetOptions, c.mask);

        // Reset between save and load, so the boxes checked afterwards come from the mask and not
        // from ticks left on the page.
        internet.Reset();
        internet.LoadFrom(client);
        for (int n = 1; n <= 9; ++n)
            EXPECT_EQ(Box(internet, QString("cbInternet%1").arg(n))->isChecked(),
                      std::find(c.ticked.begin(), c.ticked.end(), n) != c.ticked.end())
                << "box " << n << " of mask " << c.mask;
    }
}

TEST_F(OptionsPagesTest, SetsRoundTripAndAbsentMembersTurnBoxesOff)
{
    TvlClient stored;
    stored.ShowMessages = 0x54;      // mConnLost, mNoFile, mPasswordRequest: "Prompt to update" off
    stored.CacheOptions = 0x49;      // always reload, pragma no cache, use cache if net fail
    stored.InternetOptions = 0x300;  // ioNoCookieDialog has no box and is dropped
    wizard.LoadFrom(stored);
    internet.LoadFrom(stored);
    EXPECT_FALSE(Box(wizard, "cbMsgPromptUpdate")->isChecked());
    EXPECT_TRUE(Box(wizard, "cbMsgPassword")->isChecked());
    // Reset had put the default cache boxes on the page; loading 0x49 turns cbCache2 off, so
    // loading clears boxes as well as ticking them.
    EXPECT_FALSE(Box(internet, "cbCache2")->isChecked());

    TvlClient saved;
    wizard.SaveTo(saved);
    internet.SaveTo(saved);
    EXPECT_EQ(saved.ShowMessages, 0x54);
    EXPECT_EQ(saved.CacheOptions, 0x49);
    // Only the 0x200 bit comes back; the other bit is gone after one load and save.
    EXPECT_EQ(saved.InternetOptions, 0x200);
}

TEST_F(OptionsPagesTest, WizardSettingsRoundTrip)
{
    TvlClient stored;
    stored.RunMode = TvlRunMode::rmHide;
    stored.AccessType = TvlAccessType::atUseProxy;
    stored.HideFileLocation = true;
    stored.StayOnTop = false;
    stored.CloseEXE = false;
    stored.PromptCloseEXE = true;
    stored.LaunchApp = false;
    stored.WarnOnCancel = false;
    stored.WarnOnRestart = false;
    stored.LogFile = false;
    stored.CreateBackup = true;
    stored.TrayIcon = true;
    stored.CheckSecurityCode = false;
    stored.LaunchParams = "-quiet /x";
    stored.ProxyServer = "proxy.example.com";
    stored.ProxyPort = 3128;
    stored.ProxyBypass = "";
    stored.ProxyUsername = "ann";
    stored.AutoCheckDelay = 0;
    stored.TransferBufferSize = 65536;
    stored.ThreadPriority = TThreadPriority::tpHigh;
    wizard.LoadFrom(stored);
    internet.LoadFrom(stored);
    // The mode combo's item text carries a leading space, so matching " Hide" checks the item
    // chosen for rmHide.
    EXPECT_EQ(wizard.findChild<QComboBox*>("cbMode")->currentText(), " Hide");
    EXPECT_EQ(Edit(wizard, "eLaunchParams")->text(), "-quiet /x");
    EXPECT_TRUE(Box(wizard, "cbTrayIcon")->isChecked());
    // cbPromptClose stays enabled even with CloseEXE false.
    EXPECT_TRUE(Box(wizard, "cbPromptClose")->isEnabled()) << "no box disables another";

    TvlClient saved;
    wizard.SaveTo(saved);
    internet.SaveTo(saved);
    // saved starts from the constructor's values and stored differs from them only in the fields
    // set above, so equality means the two pages wrote back each of those fields and changed
    // nothing else.
    EXPECT_TRUE(saved == stored);
}

TEST_F(OptionsPagesTest, ProxyPasswordIsScrambledAndSurvivesUnchanged)
{
    // Leading, inner and trailing spaces, so any trimming of the field would show in the scrambled
    // value.
    Edit(wizard, "eProxyPassword")->setText(" se Z ret ");
    TvlClient saved;
    wizard.SaveTo(saved);
    EXPECT_EQ(saved.ProxyPassword, ScrambleText(" se Z ret "));  // spaces kept

    // The second password is raw bytes that are not valid text; the scrambled value must still
    // come back byte for byte after a load and save.
    for (const std::string& plain : {std::string(" se Z ret "), std::string("\xff\xfe\x01", 3)}) {
        TvlClient stored;
        stored.ProxyPassword = ScrambleText(plain);
        wizard.LoadFrom(stored);
        TvlClient again;
        wizard.SaveTo(again);
        EXPECT_EQ(again.ProxyPassword, stored.ProxyPassword);
    }
}

TEST_F(OptionsPagesTest, NumbersThatAreNotWholeStopTheSaveAndChangeNothing)
{
    struct Case {
        QWidget* page;
        const char* field;
    };
    // A bad field is saved through its own page, since each page saves only its own controls.
    const Case fields[] = {{&wizard, "eProxyPort"}, {&internet, "neDelay"}, {&internet, "neBufferSize"}};
    for (const Case& f : fields) {
        // Empty, a fraction, a lone sign, a comma, one past the 32-bit maximum and a leading space
        // are all refused.
        for (const char* text : {"", "12.5", "-", "1,0", "2147483648", " 80"}) {
            // Both pages are reset each time so only the field under test holds a bad value.
            wizard.Reset();
            internet.Reset();
            Edit(*f.page, f.field)->setText(text);
            TvlClient client;
            // The failed save must leave client equal to a fresh one, so the page checks its
            // numbers before writing any field.
            const TvlClient untouched;
            try {
                if (f.page == &wizard)
                    wizard.SaveTo(client);
                else
                    internet.SaveTo(client);
                // Reached only when SaveTo returned without throwing.
                ADD_FAILURE() << f.field << " accepted '" << text << "'";
            } catch (const VlError& e) {
                // The message quotes the text exactly as typed, spaces included.
                EXPECT_EQ(e.what(), "'" + std::string(text) + "' is not a valid integer value");
            }
            EXPECT_TRUE(client == untouched) << f.field;
        }
    }
    // The 32-bit minimum, an explicit plus sign and zero all pass.
    for (const char* text : {"-2147483648", "+80", "0"}) {
        Edit(wizard, "eProxyPort")->setText(text);
        TvlClient client;
        EXPECT_NO_THROW(wizard.SaveTo(client)) << text;
    }
}

TEST_F(OptionsPagesTest, EveryControlReportsItsEdits)
{
    QSignalSpy wizardEdits(&wizard, &WizardOptionsPage::edited);
    QSignalSpy internetEdits(&internet, &InternetOptionsPage::edited);
    Box(wizard, "cbCreateBackup")->click();
    Edit(wizard, "eProxyPort")->setText("81");
    wizard.findChild<QComboBox*>("cbAccessType")->setCurrentIndex(2);
    Box(internet, "cbCache7")->click();
    internet.findChild<QComboBox*>("cbThread")->setCurrentIndex(0);
    Edit(internet, "neDelay")->setText("10");
    // Each change above emits edited exactly once, whether a click, a text change or a combo index
    // change.
    EXPECT_EQ(wizardEdits.count(), 3);
    EXPECT_EQ(internetEdits.count(), 3);
}

}  // namespace
}  // namespace vellum::manager
