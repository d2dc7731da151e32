// What the agent remembers: per product and entry, never shared with another product or entry;
// and the launch settings of an agent folder.
#include <gtest/gtest.h>

#include "AgentState.h"
#include "platform/Settings.h"

namespace vellum::agent {
namespace {

TEST(AgentState, EachProductAndEntryHasItsOwn)
{
    const QDateTime when(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
    const std::string a = EntryStateKey("Product A", "update_01.inf");
    const std::string b = EntryStateKey("Product B", "update_01.inf");
    const std::string a2 = EntryStateKey("Product A", "update_02.inf");
    const std::string dashed = EntryStateKey("Product A - Lite", "update_01.inf");
    RememberLastCheck(a, when);
    RememberRetryAfter(a, when.addSecs(600));
    EXPECT_EQ(ReadEntryState(a).lastCheck, when);
    EXPECT_EQ(ReadEntryState(a).retryAfter, when.addSecs(600));
    for (const std::string& other : {b, a2, dashed}) {
        EXPECT_FALSE(ReadEntryState(other).lastCheck.has_value()) << other;
        EXPECT_FALSE(ReadEntryState(other).retryAfter.has_value()) << other;
    }
    RememberRetryAfter(a, QDateTime());
    EXPECT_FALSE(ReadEntryState(a).retryAfter.has_value()) << "an invalid moment forgets the wait";
}

TEST(AgentState, AMomentThatCannotBeReadIsNotThere)
{
    const std::string key = EntryStateKey("Broken", "u.inf");
    ASSERT_TRUE(platform::WriteSetting(key, "LastCheck", "yesterday"));
    EXPECT_FALSE(ReadEntryState(key).lastCheck.has_value());
}

TEST(AgentState, RetryWait)
{
    const QDateTime now(QDate(2026, 12, 15), QTime(10, 0));
    struct Case {
        std::optional<QDateTime> until;
        bool holds;
    } cases[] = {
        {std::nullopt, false},
        {now.addSecs(-1), false},
        {now, false},
        {now.addSecs(1), true},
        {now.addDays(1), true},
        {now.addDays(1).addSecs(1), false},  // longer than any wait: the clock was set back
    };
    for (const auto& c : cases)
        EXPECT_EQ(RetryWaitHolds({std::nullopt, c.until}, now), c.holds) << ::testing::PrintToString(c.until.has_value());
}

TEST(AgentState, LaunchSettingsPerFolder)
{
    EXPECT_FALSE(RecallLaunch("/opt/a/").has_value());
    RememberLaunch("/opt/a/", {"app", "--x 'y z'", false});
    RememberLaunch("/opt/b/", {"other", "", true});
    const auto a = RecallLaunch("/opt/a/");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->appFile, "app");
    EXPECT_EQ(a->launchParams, "--x 'y z'");
    EXPECT_FALSE(a->launchApp);
    EXPECT_EQ(RecallLaunch("/opt/b/")->appFile, "other");
    EXPECT_NE(FolderKey("/opt/a/"), FolderKey("/opt/b/"));
}

}  // namespace
}  // namespace vellum::agent
