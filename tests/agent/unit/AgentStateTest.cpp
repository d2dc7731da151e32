// What the agent remembers: per product and entry, never shared with another product or entry;
// and the launch settings of an agent folder.
#include <gtest/gtest.h>

#include "AgentState.h"
#include "Sha256.h"
#include "engine/EngineRegistry.h"
#include "platform/Settings.h"

namespace vellum::agent {
namespace {

// A second product, a second file and a title that contains " - " are each expected to get a key
// of their own, so nothing remembered under a reaches them.
TEST(AgentState, EachProductAndEntryHasItsOwn)
{
    const Moment when = std::chrono::sys_days(std::chrono::year(2026) / 12 / 15) + std::chrono::hours(10);
    const std::string a = EntryStateKey("Product A", "update_01.inf");
    const std::string b = EntryStateKey("Product B", "update_01.inf");
    const std::string a2 = EntryStateKey("Product A", "update_02.inf");
    const std::string dashed = EntryStateKey("Product A - Lite", "update_01.inf");
    RememberLastCheck(a, when);
    RememberRetryAfter(a, when + std::chrono::minutes(10));
    EXPECT_EQ(ReadEntryState(a).lastCheck, when);
    EXPECT_EQ(ReadEntryState(a).retryAfter, when + std::chrono::minutes(10));
    for (const std::string& other : {b, a2, dashed}) {
        EXPECT_FALSE(ReadEntryState(other).lastCheck.has_value()) << other;
        EXPECT_FALSE(ReadEntryState(other).retryAfter.has_value()) << other;
    }
    // Remembering std::nullopt removes the stored wait.
    RememberRetryAfter(a, std::nullopt);
    EXPECT_FALSE(ReadEntryState(a).retryAfter.has_value()) << "no moment forgets the wait";
    // The last check is stored under the entry's key as UTC text ending in Z, whatever the local
    // zone.
    EXPECT_EQ(platform::ReadSetting(a, "LastCheck"), "2026-12-15T10:00:00Z");
}

// A stored value that does not parse is read as no last check, not as an error.
TEST(AgentState, AMomentThatCannotBeReadIsNotThere)
{
    const std::string key = EntryStateKey("Broken", "u.inf");
    ASSERT_TRUE(platform::WriteSetting(key, "LastCheck", "yesterday"));
    EXPECT_FALSE(ReadEntryState(key).lastCheck.has_value());
}

// The engine keeps its own state of an entry under the same key (the installed version, the
// version that failed); vl.exe computes the key without the engine.
TEST(AgentState, TheEntryKeyIsTheEngines)
{
    // Titles and file names with separators, percent signs, brackets, control characters and an
    // empty title are checked against the engine's own key function, since both sides must find
    // the same key for every pair.
    for (const char* title : {"Product", "Product A - Lite", "50% off", "a\\b/c]d", "tab\tbell\a", ""}) {
        for (const char* file : {"update_01.inf", "update.v2.inf", "noext", "a%b]c/d"})
            EXPECT_EQ(EntryStateKey(title, file), EngineRegistryKeyOfName(title, file)) << title << " " << file;
    }
}

// ParseMoment accepts fractional seconds and a zone given as Z, ±hh:mm or ±hhmm, and reads text
// without a zone as local time; a date alone, month 13, hour 24, text after the Z and a one-digit
// offset all give no moment.
TEST(AgentState, MomentsAsText)
{
    using namespace std::chrono;
    const Moment noonUtc = sys_days(year(2026) / 12 / 15) + hours(12);
    struct Case {
        const char* text;
        std::optional<Moment> moment;
    } cases[] = {
        {"2026-12-15T12:00:00Z", noonUtc},
        {"2026-12-15T12:00:00.250Z", noonUtc},
        {"2026-12-15T13:30:00+01:30", noonUtc},
        {"2026-12-15T07:00:00-0500", noonUtc},
        {"2026-12-15T12:00:00", LocalMoment(2026, 12, 15, hours(12))},  // no zone: local time
        {"yesterday", std::nullopt},
        {"", std::nullopt},
        {"2026-12-15", std::nullopt},
        {"2026-13-15T12:00:00Z", std::nullopt},
        {"2026-12-15T24:00:00Z", std::nullopt},
        {"2026-12-15T12:00:00Zulu", std::nullopt},
        {"2026-12-15T12:00:00+1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseMoment(c.text), c.moment) << c.text;
    EXPECT_EQ(UtcText(noonUtc), "2026-12-15T12:00:00Z");
    // The local text is expected to parse back to the same moment.
    EXPECT_EQ(ParseMoment(LocalText(noonUtc)), noonUtc) << LocalText(noonUtc);
}

// Digests are compared as lowercase hex; the 1000-byte input runs over several 64-byte blocks.
TEST(AgentState, Sha256)
{
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(Sha256Hex(text), digest) << text.size();
}

// The wait holds only while its end lies strictly after now and no more than a day ahead; an end
// at now itself no longer holds.
TEST(AgentState, RetryWait)
{
    using std::chrono::seconds;
    const Moment now = LocalMoment(2026, 12, 15, std::chrono::hours(10));
    struct Case {
        std::optional<Moment> until;
        bool holds;
    } cases[] = {
        {std::nullopt, false},
        {now - seconds(1), false},
        {now, false},
        {now + seconds(1), true},
        {now + std::chrono::hours(24), true},
        {now + std::chrono::hours(24) + seconds(1), false},  // longer than any wait: the clock was set back
    };
    for (const auto& c : cases)
        EXPECT_EQ(RetryWaitHolds({std::nullopt, c.until}, now), c.holds) << ::testing::PrintToString(c.until.has_value());
}

// A folder never remembered recalls nothing. Each folder keeps its own app file, parameters and
// launch switch, parameters with quotes and spaces come back as they were given, and the two
// folders are expected to get different keys.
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
