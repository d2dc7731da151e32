// What vl.exe decides before it starts the product: whether any entry's check is due, and the one
// agent per folder.
#include <gtest/gtest.h>

#include "AgentLock.h"
#include "AgentState.h"
#include "StartFirst.h"
#include "model/TvlClient.h"
#include "support/TempFolder.h"
#include "updater/InstallInfo.h"
#include "updater/InstallLock.h"

namespace vellum::agent {
namespace {

// The schedule and the remembered state per entry decide whether each entry is due, and one due
// entry makes the whole client due. With no entries nothing is due.
TEST(AgentStartFirst, ACheckIsDueWhenAnyEntryIsDue)
{
    const Moment now = Now();
    // An unset `lastCheck` or `retryAfter` means nothing is remembered for that entry.
    struct Entry {
        const char* prefix;
        std::optional<Moment> lastCheck;
        std::optional<Moment> retryAfter;
    };
    // At every start, an entry is due even when it was checked just now, unless a server's retry
    // time still lies ahead; a retry time one second past no longer holds it back. Daily, a check
    // at `now` is not due and no check ever is. An unknown prefix counts as due, so that a run
    // reports it.
    struct Case {
        const char* name;
        TvlSchedule schedule;
        std::vector<Entry> entries;
        bool due;
    } cases[] = {
        {"at every start", TvlSchedule::schStart, {{"http:", now, {}}}, true},
        {"a server asked to wait", TvlSchedule::schStart, {{"http:", {}, now + std::chrono::minutes(10)}}, false},
        {"a wait that has passed", TvlSchedule::schStart, {{"http:", {}, now - std::chrono::seconds(1)}}, true},
        {"daily, checked just now", TvlSchedule::schDay, {{"http:", now, {}}}, false},
        {"daily, never checked", TvlSchedule::schDay, {{"http:", {}, {}}}, true},
        {"the second entry due", TvlSchedule::schDay, {{"http:", now, {}}, {"ftp:", {}, {}}}, true},
        {"an unknown protocol is reported by a run", TvlSchedule::schDay, {{"gopher:", now, {}}}, true},
        {"no entry", TvlSchedule::schStart, {}, false},
    };
    int product = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TvlClient client;
        // A different AppName per case gives different state keys, so that what one case remembers
        // cannot be read by the next.
        client.AppName = "Start First " + std::to_string(++product);
        client.Schedule = c.schedule;
        client.CheckTime = 0.5;  // noon
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            TInfoFile& entry = client.InfoFiles.Add();
            entry.URLPrefix = c.entries[i].prefix;
            entry.FileName = "update_0" + std::to_string(i + 1) + ".inf";
            // State is remembered under a key built from the app name and the entry's file name
            // (`update_01.inf`, `update_02.inf`), so the two entries of a case do not share it.
            const std::string key = EntryStateKey(client.AppName, entry.FileName);
            if (c.entries[i].lastCheck)
                RememberLastCheck(key, *c.entries[i].lastCheck);
            if (c.entries[i].retryAfter)
                RememberRetryAfter(key, *c.entries[i].retryAfter);
        }
        EXPECT_EQ(AnyCheckDue(client, now), c.due);
    }
}

// `BackgroundPriority` gives the nice value to move to, or nullopt for no change. tpLow moves to
// 19 unless already there. tpNormal moves to 0 only from a higher priority such as -5; from 10 it
// stays, since 0 would raise it. tpHigh changes nothing.
TEST(AgentStartFirst, TheRunAfterTheStartIsLoweredToTheChecksPriorityNeverRaised)
{
    struct Case {
        TThreadPriority priority;
        int startPriority;
        std::optional<int> background;
    } cases[] = {
        {TThreadPriority::tpLow, 0, 19},
        {TThreadPriority::tpLow, 5, 19},
        {TThreadPriority::tpLow, 19, std::nullopt},
        {TThreadPriority::tpNormal, 0, std::nullopt},
        {TThreadPriority::tpNormal, -5, 0},
        {TThreadPriority::tpNormal, 10, std::nullopt},
        {TThreadPriority::tpHigh, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        TvlClient client;
        client.ThreadPriority = c.priority;
        EXPECT_EQ(BackgroundPriority(client, c.startPriority), c.background)
            << static_cast<int>(c.priority) << " from " << c.startPriority;
    }
}

// While the first lock is held, a second `AgentLock` on the same folder is refused and reports not
// held. The lock is freed when its holder is destroyed at the end of the block. An empty path
// succeeds without holding anything.
TEST(AgentStartFirst, OneAgentPerFolderAtATime)
{
    test::TempFolder folder;
    const std::string path = folder.path().string() + "/";
    {
        AgentLock first;
        ASSERT_TRUE(first.TryAcquire(path));
        EXPECT_TRUE(first.Held());
        AgentLock second;
        EXPECT_FALSE(second.TryAcquire(path)) << "held by the first";
        EXPECT_FALSE(second.Held());
    }
    AgentLock after;
    EXPECT_TRUE(after.TryAcquire(path)) << "released with its holder";
    AgentLock nowhere;
    EXPECT_TRUE(nowhere.TryAcquire("")) << "no temporary folder: the run goes on unlocked";
    EXPECT_FALSE(nowhere.Held());
}

// After a hand-over the product starts at once unless a journal of the updater lies there with no
// updater at it: one that relaunched after its commit holds its journal while it cleans up.
TEST(AgentStartFirst, AJournalNoUpdaterHoldsIsSeenToBeforeTheProductStarts)
{
    // `ReplacementUnattended` is true only for a journal lying there with no lock on it. It is
    // false with no journal, and false for a journal an `InstallLock` holds.
    struct Case {
        const char* name;
        bool journal;
        bool held;
        bool unattended;
    } cases[] = {
        {"no journal", false, false, false},
        {"an updater cleaning up", true, true, false},
        {"cut short", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const std::string temp = folder.path().string() + "/";
        TvlClient client;
        client.InfoFiles.Add().FileName = "update_01.inf";
        client.InfoFiles.Add().FileName = "update_02.inf";
        // The journal belongs to the second entry, so the check must look past the first one.
        const std::string journal = temp + updater::InstallInfoFileName("update_02.inf") + ".journal";
        if (c.journal)
            test::WriteFile(journal, "journal");
        updater::InstallLock updater;
        std::string error;
        if (c.held) {
            // The lock on the journal stays held until `updater` is destroyed at the end of the
            // iteration, across the check below.
            ASSERT_TRUE(updater.Acquire(journal, {}, error)) << error;
        }
        EXPECT_EQ(ReplacementUnattended(client, temp), c.unattended);
    }
}

}  // namespace
}  // namespace vellum::agent
