/*
 * Tests the schedule page on its own, with a fixture that resets the page and finds its controls
 * by object name. `Saved` writes the page into a fresh `TvlClient`, so each check sees only what
 * the page holds at that moment. The tests cover the state after `Reset`, which controls each
 * radio button enables, how day names map to stored days, and loading and saving the schedule and
 * the time of day.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimeEdit>
#include <memory>

#include "dialogs/GuiTestApp.h"
#include "manager/pages/SchedulePage.h"
#include "model/TvlClient.h"

namespace vellum::manager {
namespace {

class SchedulePageTest : public test::WithGuiApp, public ::testing::Test {
protected:
    // Resetting here makes every test start from the state the first test checks: start schedule,
    // Monday, 2:00, day and time disabled.
    SchedulePageTest() { page.Reset(); }

    template <class W>
    W* Find(const char* name)
    {
        return page.findChild<W*>(name);
    }
    QComboBox* Days() { return Find<QComboBox>("cbSchedule1"); }
    QTimeEdit* Time() { return Find<QTimeEdit>("tpSchedule1"); }
    // Each call saves into a new client, so no value can be left over from an earlier save.
    std::unique_ptr<TvlClient> Saved()
    {
        auto client = std::make_unique<TvlClient>();
        page.SaveTo(*client);
        return client;
    }

    SchedulePage page;
};

TEST_F(SchedulePageTest, ResetSelectsStartAt2AmWithDayAndTimeDisabled)
{
    EXPECT_TRUE(Find<QRadioButton>("rbSchedule1")->isChecked());
    EXPECT_EQ(Days()->currentText(), " Monday");
    EXPECT_EQ(Time()->time(), QTime(2, 0));
    EXPECT_FALSE(Days()->isEnabled());
    EXPECT_FALSE(Time()->isEnabled());
    EXPECT_FALSE(Find<QLabel>("Label35")->isEnabled());

    // The spy is made after the constructor's `Reset`, so it counts only this second `Reset`,
    // which must still signal even though nothing changed.
    QSignalSpy changes(&page, &SchedulePage::modifiedAlways);
    page.Reset();
    EXPECT_GE(changes.count(), 1) << "selecting a schedule always marks the project";
}

TEST_F(SchedulePageTest, EachScheduleEnablesTheControlsItNeeds)
{
    struct Case {
        const char* radio;
        bool day;
        bool time;
    };
    // `rbSchedule1` is checked after `Reset`, so it comes last and each click picks a radio that
    // is not yet checked; that is why exactly one signal is expected per click. `Label35` is
    // enabled together with the time editor.
    const Case cases[] = {
        {"rbSchedule2", false, true},
        {"rbSchedule3", true, true},
        {"rbSchedule1", false, false},
    };
    for (const Case& c : cases) {
        QSignalSpy changes(&page, &SchedulePage::modifiedAlways);
        Find<QRadioButton>(c.radio)->click();
        EXPECT_EQ(Days()->isEnabled(), c.day) << c.radio;
        EXPECT_EQ(Time()->isEnabled(), c.time) << c.radio;
        EXPECT_EQ(Find<QLabel>("Label35")->isEnabled(), c.time) << c.radio;
        EXPECT_EQ(changes.count(), 1) << c.radio;
    }
}

TEST_F(SchedulePageTest, DayListStartsOnMondayAndTheStoredDayOnSunday)
{
    struct Case {
        const char* item;
        TvlDay day;
    };
    const Case cases[] = {
        {" Monday", TvlDay::Monday},     {" Tuesday", TvlDay::Tuesday}, {" Saturday", TvlDay::Saturday},
        {" Sunday", TvlDay::Sunday},
    };
    // The week schedule is picked once, so the day list stays enabled and every save stores
    // `schWeek`.
    Find<QRadioButton>("rbSchedule3")->click();
    for (const Case& c : cases) {
        Days()->setCurrentText(c.item);
        const auto saved = Saved();
        EXPECT_EQ(saved->Schedule, TvlSchedule::schWeek);
        EXPECT_EQ(saved->CheckDay, c.day) << c.item;

        // Moving the list to another entry before loading shows that `LoadFrom` sets the day,
        // rather than the old selection surviving.
        Days()->setCurrentIndex(2);
        page.LoadFrom(*saved);
        EXPECT_EQ(Days()->currentText(), c.item);
        EXPECT_TRUE(Find<QRadioButton>("rbSchedule3")->isChecked());
        EXPECT_TRUE(Days()->isEnabled());
    }
}

TEST_F(SchedulePageTest, LoadsTheScheduleAndOnlyTheTimeOfDay)
{
    TvlClient client;
    client.Schedule = TvlSchedule::schDay;
    // `CheckTime` counts days: the fraction .5 is noon and 15/86400 adds 15 seconds, so the editor
    // should show 12:00:15 and drop the whole days.
    client.CheckTime = 39143.5 + 15.0 / (24 * 60 * 60);  // 2 March 2007, 12:00:15
    page.LoadFrom(client);
    EXPECT_TRUE(Find<QRadioButton>("rbSchedule2")->isChecked());
    EXPECT_TRUE(Time()->isEnabled());
    EXPECT_FALSE(Days()->isEnabled());
    EXPECT_EQ(Time()->time(), QTime(12, 0, 15));

    const auto saved = Saved();
    EXPECT_EQ(saved->Schedule, TvlSchedule::schDay);
    // Only the fraction is saved: 0.5 + 15/86400 ≈ 0.5001736, with the date part 39143 gone.
    EXPECT_NEAR(saved->CheckTime, 0.5 + 15.0 / (24 * 60 * 60), 1e-9);

    client.Schedule = TvlSchedule::schNone;  // not a client schedule: start is kept
    page.LoadFrom(client);
    EXPECT_TRUE(Find<QRadioButton>("rbSchedule1")->isChecked());
}

TEST_F(SchedulePageTest, DefaultTimeSavesAs2Am)
{
    // 2/24 ≈ 0.0833 of a day is 2:00. Each `Saved()` call here builds its own client from the same
    // untouched page.
    EXPECT_NEAR(Saved()->CheckTime, 2.0 / 24, 1e-9);
    EXPECT_EQ(Saved()->Schedule, TvlSchedule::schStart);
    EXPECT_EQ(Saved()->CheckDay, TvlDay::Monday);
}

}  // namespace
}  // namespace vellum::manager
