// The manager's own options: read at start, stored on every click of either box, and the help
// bubbles and the start-up check they govern.
#include <QHelpEvent>
#include <QToolTip>

#include <csignal>
#include <optional>
#include <sys/resource.h>

#include "OptionsFixture.h"

namespace vellum::test {
namespace {

TEST(OptionValueTest, WholeNumbersCountZeroIsOffAnythingElseIsTheDefault)
{
    struct Case {
        const char* text;
        bool fallback;
        bool expected;
    };
    const Case cases[] = {
        {"0", true, false}, {"1", false, true}, {"2", false, true},   {"-1", false, true},
        {"", true, true},   {"", false, false}, {"yes", true, true}, {"no", true, true},
        {"1x", false, false}, {"0.5", true, true}, {"00", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager::OptionValue(c.text, c.fallback), c.expected) << '"' << c.text << '"';
}

struct StoredCase {
    const char* name;
    std::optional<const char*> help;
    std::optional<const char*> checkUpdates;
    bool helpOn;
    bool checkOn;
};

TEST_F(OptionsTest, StoredValuesSetTheBoxesTheBubblesAndTheTimerWithoutBeingWrittenBack)
{
    const StoredCase cases[] = {
        {"nothing stored", {}, {}, true, true},
        {"Help 0", "0", {}, false, true},
        {"Help yes counts as missing", "yes", {}, true, true},
        {"CheckUpdates 0", {}, "0", true, false},
        {"both 0", "0", "0", false, false},
        {"other numbers are on", "7", "-1", true, true},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(platform::SettingsFilePath());
        if (c.help)
            Store("Help", *c.help);
        if (c.checkUpdates)
            Store("CheckUpdates", *c.checkUpdates);
        manager::TForm1& form = Open();
        ClickLink(9);
        EXPECT_EQ(Find<QCheckBox>("cbHelpBubble")->isChecked(), c.helpOn);
        EXPECT_EQ(Find<QCheckBox>("cbCheckUpdates")->isChecked(), c.checkOn);
        EXPECT_EQ(dialogs::HelpEnabled(), c.helpOn);
        EXPECT_EQ(form.Timer1().isActive(), c.checkOn);
        EXPECT_EQ(Stored("Help"), c.help.value_or(""));
        EXPECT_EQ(Stored("CheckUpdates"), c.checkUpdates.value_or(""));
    }
}

TEST_F(OptionsTest, WithNothingStoredACheckFollowsAboutFiveSecondsLaterAndStaysSilent)
{
    Publish("1.01.00");
    manager::TForm1& form = Open();
    EXPECT_TRUE(form.Timer1().isSingleShot());
    EXPECT_EQ(form.Timer1().interval(), 5000);
    QTest::qWait(300);
    EXPECT_EQ(Checks(), 0u) << "nothing before the timer";

    form.Timer1().setInterval(20);
    ASSERT_TRUE(WaitFor([&] { return Checks() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return !form.tqVellum().Job().CheckInProgress(); }));
    EXPECT_FALSE(form.Timer1().isActive()) << "once per run";
    EXPECT_TRUE(prompter.asked.empty()) << "nothing newer: nothing to say";
}

TEST_F(OptionsTest, WithCheckUpdatesOffOnlyCheckNowChecksAndItSaysSoWhenNothingIsNewer)
{
    Publish("1.01.00");
    Store("CheckUpdates", "0");
    manager::TForm1& form = Open();
    EXPECT_FALSE(form.Timer1().isActive());
    ClickLink(9);
    Click(Find<QPushButton>("Button1"));
    EXPECT_EQ(Checks(1), 1u);
    EXPECT_EQ(Messages(), std::vector<std::string>{"A newer version of this software was not found."});
    // "Check Now" told the component once to announce it; a later silent check would not.
    EXPECT_TRUE(form.tqVellum().Shows(TvlShowMessage::mNoUpdateAvailable));
}

TEST_F(OptionsTest, UntickingCheckForUpdatesEarlyKeepsThisRunsCheckAndStopsTheNextRuns)
{
    Publish("1.01.00");
    manager::TForm1& form = Open();
    ClickLink(9);
    Click(Find<QCheckBox>("cbCheckUpdates"));
    EXPECT_FALSE(Find<QCheckBox>("cbCheckUpdates")->isChecked());
    EXPECT_EQ(Stored("CheckUpdates"), "0");
    EXPECT_EQ(Stored("Help"), "1") << "both values are written on every click";
    EXPECT_TRUE(form.Timer1().isActive());
    form.Timer1().setInterval(20);
    EXPECT_TRUE(WaitFor([&] { return Checks() == 1; }));

    manager::TForm1& next = Open();
    EXPECT_FALSE(next.Timer1().isActive());
    ClickLink(9);
    EXPECT_FALSE(Find<QCheckBox>("cbCheckUpdates")->isChecked());
}

class HelpOptionTest : public OptionsTest {
protected:
    // Asks cbCheckUpdates for its bubble, as the mouse resting on its caption does.
    bool BubbleShown()
    {
        QToolTip::hideText();
        QWidget* box = Find<QCheckBox>("cbCheckUpdates");
        const QPoint pos(box->width() - 10, box->height() / 2);
        QHelpEvent help(QEvent::ToolTip, pos, box->mapToGlobal(pos));
        QApplication::sendEvent(box, &help);
        return QToolTip::isVisible();
    }
    void TearDown() override
    {
        QToolTip::hideText();
        OptionsTest::TearDown();
    }
};

TEST_F(HelpOptionTest, HelpOffShowsNoBubbleAndTickingShowsThemAtOnceAndStoresIt)
{
    Store("Help", "0");
    Open();
    ClickLink(9);
    EXPECT_FALSE(BubbleShown());

    Click(Find<QCheckBox>("cbHelpBubble"));
    EXPECT_TRUE(dialogs::HelpEnabled());
    EXPECT_EQ(Stored("Help"), "1");
    EXPECT_EQ(Stored("CheckUpdates"), "1");
    EXPECT_TRUE(BubbleShown());

    Click(Find<QCheckBox>("cbHelpBubble"));
    EXPECT_FALSE(dialogs::HelpEnabled());
    EXPECT_EQ(Stored("Help"), "0");
    EXPECT_FALSE(BubbleShown());
}

// Files may grow to `bytes` at most while it lives, as on a full disk; a larger write fails
// (with EFBIG, once the signal it raises is ignored), whoever runs the test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
    }

private:
    rlimit saved_{};
    void (*savedHandler_)(int) = nullptr;
};

TEST_F(HelpOptionTest, AStoreThatCannotBeWrittenLeavesTheBoxTickedAndShowsNothing)
{
    Store("Help", "0");
    Open();
    ClickLink(9);
    {
        FileSizeLimit full(8);
        Click(Find<QCheckBox>("cbHelpBubble"));
    }
    EXPECT_TRUE(Find<QCheckBox>("cbHelpBubble")->isChecked());
    EXPECT_EQ(Stored("Help"), "0") << "nothing stored";
    EXPECT_EQ(Stored("CheckUpdates"), "");
    EXPECT_FALSE(dialogs::HelpEnabled()) << "the switch follows only what was stored";
    EXPECT_TRUE(prompter.asked.empty());
}

}  // namespace
}  // namespace vellum::test
