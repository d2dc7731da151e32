/*
 * Drives the updater's file replacement on temporary folders. PairsFromLines turns installation
 * lines into source and destination pairs. CheckCopyPlan and ReplaceFiles refuse a bad plan before
 * writing, while ReplaceFiles stages each new file, keeps a journal beside the information file
 * and renames into place. FinishReplacement, or a later AwaitCleanUp, then deletes the kept old
 * files, the downloads and the journal. Steps::FromEnvironment reads VELLUM_UPDATER_FAIL_AT so
 * that one numbered step fails. Folder listings are compared before and after, since a refused or
 * failed run must leave both folders as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "updater/InstallLock.h"
#include "updater/Journal.h"
#include "updater/Recovery.h"
#include "updater/ReplaceFiles.h"
#include "updater/Steps.h"

namespace vellum::updater {

namespace fs = std::filesystem;

namespace {

// fs::status follows a link; the tests call this only on regular files.
fs::perms Perms(const std::string& path) { return fs::status(path).permissions(); }

// Every file below `folder`, hidden staging files included.
std::vector<std::string> Listing(const fs::path& folder)
{
    // Paths are relative to the folder, so sub/dir/b is listed as sub, sub/dir and sub/dir/b, and
    // hidden staging files appear too.
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.push_back(e.path().lexically_relative(folder).string());
    // Sorted so that the expected vectors can be written in name order, whatever order the
    // directory iteration gives.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(ReplaceFiles, PairsFromTheInstallationLines)
{
    using Lines = std::vector<std::string>;
    // Lines go in pairs, source then destination. Backslashes become slashes, so \d\b and
    // /app/sub\b give /d/b and /app/sub/b. An odd trailing line still yields a pair, with an empty
    // destination.
    auto pairs = PairsFromLines(Lines{"/d/a", "/app/a", "\\d\\b", "/app/sub\\b", "/d/odd"});
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[1].source, "/d/b");
    EXPECT_EQ(pairs[1].destination, "/app/sub/b");
    EXPECT_EQ(pairs[2].source, "/d/odd");
    EXPECT_EQ(pairs[2].destination, "");
    // Unlike the odd trailing line, a pair of two empty lines produces no pair at all.
    EXPECT_TRUE(PairsFromLines(Lines{"", ""}).empty()) << "a blank line pair is nothing to do";
    EXPECT_TRUE(PairsFromLines(Lines{}).empty());
}

// Both ways of staging: a hard link when the downloads share the destination's file system, a
// copy when they do not (/dev/shm is a file system of its own on most machines).
TEST(ReplaceFiles, ReplacesInOrderKeepsPermissionsAndCleansUp)
{
    test::TempFolder app, sameDisk;
    struct stat appDisk {}, shm {};
    ::stat(app.path().c_str(), &appDisk);
    std::string otherDisk;
    // A second download folder is made under /dev/shm only when it reports a different device than
    // the app folder; when it shares the device or mkdtemp fails, the name is cleared and the copy
    // path is reported as a failure below.
    if (::stat("/dev/shm", &shm) == 0 && shm.st_dev != appDisk.st_dev) {
        otherDisk = "/dev/shm/vellum-replace-XXXXXX";
        if (!::mkdtemp(otherDisk.data()))
            otherDisk.clear();
    }
    // The same replacement runs once per download folder; sub is removed first so that each run
    // has to create sub/dir itself.
    for (const std::string& folder : {sameDisk.path().string(), otherDisk}) {
        if (folder.empty()) {
            ADD_FAILURE() << "no second file system to download to";  // the copy is then untested
            continue;
        }
        const fs::path dl(folder);
        fs::remove_all(app.path() / "sub");
        test::WriteFile(dl / "a", "new a");
        test::WriteFile(dl / "b", "new b");
        ::chmod((dl / "a").c_str(), 0644);
        ::chmod((dl / "b").c_str(), 0751);
        // The old a is 0700 and its download 0644, so the check afterwards shows that a replaced
        // file keeps the old file's bits; b has no old file and takes its source's 0751.
        test::WriteFile(app.file("a"), "old a");
        ::chmod(app.file("a").c_str(), 0700);

        const std::string info = (dl / "update.vli").string();
        test::WriteFile(info, "2.0\r\n2026-12-15\r\n");
        Steps steps;
        std::string error;
        ASSERT_TRUE(ReplaceFiles({{(dl / "a").string(), app.file("a")}, {(dl / "b").string(), app.file("sub/dir/b")}},
                                 info, steps, error))
            << folder << ": " << error;
        EXPECT_EQ(test::ReadFile(app.file("a")), "new a") << folder;
        EXPECT_EQ(Perms(app.file("a")), fs::perms(0700)) << folder << ": the replaced file's bits";
        EXPECT_EQ(test::ReadFile(app.file("sub/dir/b")), "new b") << folder;
        EXPECT_EQ(Perms(app.file("sub/dir/b")), fs::perms(0751)) << folder << ": the source's bits";

        // Before this call the app folder still holds the kept old a next to the new one, as
        // ACleanUpAtWorkIsLeftToItsUpdater shows; this call removes it along with the downloads
        // and the journal.
        FinishReplacement(info, steps);
        EXPECT_EQ(Listing(dl), (std::vector<std::string>{"update.vli"})) << folder << ": downloads and journal deleted";
        EXPECT_EQ(Listing(app.path()), (std::vector<std::string>{"a", "sub", "sub/dir", "sub/dir/b"}))
            << folder << ": the old file is deleted at the end";
    }
    // This folder comes from mkdtemp rather than TempFolder, so it is removed by hand.
    if (!otherDisk.empty())
        fs::remove_all(otherDisk);
}

TEST(ReplaceFiles, AFileAlreadyInPlaceStays)
{
    test::TempFolder app;
    test::WriteFile(app.file("a"), "same");
    fs::create_symlink(app.file("a"), app.file("link"));
    const std::string info = app.file("update.vli");
    // A link is never installed, not even one that leads to the destination itself.
    for (const std::string& source : {app.file("a"), app.file("link")}) {
        Steps steps;
        std::string error;
        const bool isLink = source == app.file("link");
        // True for a replaced by itself, false for the link to it; in both runs nothing is written
        // and the folder keeps just a and link.
        ASSERT_EQ(ReplaceFiles({{source, app.file("a")}}, info, steps, error), !isLink) << source << ": " << error;
        EXPECT_EQ(test::ReadFile(app.file("a")), "same");
        EXPECT_EQ(Listing(app.path()), (std::vector<std::string>{"a", "link"})) << "no journal, nothing staged";
    }
}

TEST(ReplaceFiles, AnyFailureLeavesEverythingAsItWas)
{
    test::TempFolder dl, app;
    const std::string info = dl.file("update.vli");
    // plain is a file, so no folder can be made for plain/b; folder is a folder, so it cannot
    // itself be a destination.
    test::WriteFile(app.file("plain"), "a file, not a folder");
    fs::create_directory(app.file("folder"));
    struct Case {
        const char* what;
        std::string source, destination, reason;
    } cases[] = {
        {"missing source", dl.file("missing"), app.file("b"), "missing"},
        {"empty destination", dl.file("b"), "", "No destination"},
        {"folder not creatable", dl.file("b"), app.file("plain/b"), "plain"},
        {"destination is a folder", dl.file("b"), app.file("folder"), "folder"},
    };
    // Each case pairs a good first replacement with a bad second one, so what is checked is that
    // the first is undone or never done: old a stays, nothing staged remains, both downloads stay
    // and no journal exists.
    for (const Case& c : cases) {
        // The files are rewritten each round, so a round that moved or changed them cannot hide
        // the next case's result.
        test::WriteFile(dl.file("a"), "new a");
        test::WriteFile(dl.file("b"), "new b");
        test::WriteFile(app.file("a"), "old a");
        const std::vector<std::string> before = Listing(app.path());
        Steps steps;
        std::string error;
        EXPECT_FALSE(ReplaceFiles({{dl.file("a"), app.file("a")}, {c.source, c.destination}}, info, steps, error))
            << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(error.ends_with("No file was replaced.")) << c.what << ": " << error;
        EXPECT_EQ(test::ReadFile(app.file("a")), "old a") << c.what;
        EXPECT_EQ(Listing(app.path()), before) << c.what << ": staged copies are removed";
        EXPECT_TRUE(fs::exists(dl.file("a")) && fs::exists(dl.file("b"))) << c.what << ": sources are kept";
        EXPECT_FALSE(fs::exists(JournalPath(info))) << c.what;
    }
}

// A plan is refused as a whole, before anything is written, when it would install something
// other than the downloads or when one pair would undo another.
TEST(ReplaceFiles, RefusesAPlanThatReachesOutsideOrCollides)
{
    test::TempFolder dl, app;
    const std::string info = dl.file("update.vli");
    test::WriteFile(info, "2.0\r\n2026-12-15\r\n");
    fs::create_directory(dl.file("sub"));
    test::WriteFile(dl.file("a"), "new a");
    test::WriteFile(dl.file("b"), "new b");
    test::WriteFile(app.file("a"), "old a");
    test::WriteFile(app.file("evil"), "the attacker's file");
    // link-out leads from the downloads to evil. link-in leads to a real download, showing that a
    // link is refused even when its target would be allowed. link and dangling are links used as
    // destinations.
    fs::create_symlink(app.file("evil"), dl.file("link-out"));
    fs::create_symlink(dl.file("a"), dl.file("link-in"));
    fs::create_symlink(app.file("evil"), app.file("link"));
    fs::create_symlink(app.file("nowhere"), app.file("dangling"));
    // This path leaves the downloads through sub/../../ and names evil by the app folder's own
    // name, so it lies under the download folder only in its text.
    const std::string up = dl.file("sub/../../") + fs::path(app.path()).filename().string() + "/evil";
    struct Case {
        const char* what;
        std::vector<FilePair> pairs;
        const char* reason;
    };
    // Pairs are checked against each other: a destination that is another pair's source (in either
    // order, or spelt with ..) is refused, as are two destinations that are one file, and as is
    // the information file or its journal on either side.
    std::vector<Case> cases = {
        {"source outside", {{dl.file("a"), app.file("a")}, {app.file("evil"), app.file("x")}}, "is not a download"},
        {"source up and out", {{up, app.file("x")}}, "is not a download"},
        {"source a link to outside", {{dl.file("link-out"), app.file("x")}}, "is not a download"},
        {"source a link to a download", {{dl.file("link-in"), app.file("x")}}, "is a symbolic link"},
        {"destination a link", {{dl.file("a"), app.file("link")}}, "is a symbolic link"},
        {"destination a dangling link", {{dl.file("a"), app.file("dangling")}}, "is a symbolic link"},
        {"chain", {{dl.file("a"), dl.file("b")}, {dl.file("b"), app.file("a")}}, "source of another"},
        {"chain, other order", {{dl.file("b"), app.file("a")}, {dl.file("a"), dl.file("b")}}, "source of another"},
        {"chain through ..", {{dl.file("a"), dl.file("sub/../b")}, {dl.file("b"), app.file("a")}}, "source of another"},
        {"shared destination", {{dl.file("a"), app.file("a")}, {dl.file("b"), app.file("sub/../a")}}, "two files"},
        {"the information file", {{dl.file("a"), info}}, "own information file"},
        {"the journal", {{dl.file("a"), JournalPath(info)}}, "own information file"},
        {"the information file as a source", {{info, app.file("x")}}, "own information file"},
        {"a source others may write", {{dl.file("open"), app.file("x")}}, "can be written by every user"},
        {"a source of another user", {{dl.file("theirs"), app.file("x")}}, "belongs to user 65534"},
    };
    test::WriteFile(dl.file("open"), "anyone's");
    ::chmod(dl.file("open").c_str(), 0666);
    test::WriteFile(dl.file("theirs"), "another user's");
    // open is 0666 so any user could write it. theirs can only be given away by root, so when
    // chown is not possible the case expecting that reason is dropped from the table.
    if (::geteuid() != 0 || ::chown(dl.file("theirs").c_str(), 65534, 65534) != 0)  // only root gives files away
        std::erase_if(cases, [](const Case& c) { return c.reason == std::string("belongs to user 65534"); });
    // Listings are taken after every file exists, so each refused plan must leave both folders
    // exactly as they are.
    const std::vector<std::string> appBefore = Listing(app.path()), dlBefore = Listing(dl.path());
    for (const Case& c : cases) {
        Steps steps;
        std::string error;
        EXPECT_FALSE(ReplaceFiles(c.pairs, info, steps, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(error.ends_with("No file was replaced.")) << c.what << ": " << error;
        EXPECT_EQ(Listing(app.path()), appBefore) << c.what;
        EXPECT_EQ(Listing(dl.path()), dlBefore) << c.what;
    }
    EXPECT_EQ(test::ReadFile(app.file("a")), "old a");
}

// The same checks on a plan of thousands of pairs, each fault hidden among them: a second name
// for one destination ("sub/../"), a destination that is a source, the information file. The
// faults sit at both ends, so that a check that stops early or compares neighbours only fails.
TEST(ReplaceFiles, ALargePlanIsCheckedWhole)
{
    test::TempFolder dl, app;
    const std::string info = dl.file("update.vli");
    test::WriteFile(info, "2.0\r\n2026-12-15\r\n");
    // 3000 files spread over seven folders f0 to f6 by i % 7; each folder is created on its first
    // use, while i < 7.
    constexpr int kFiles = 3000;
    std::vector<FilePair> plan;
    for (int i = 0; i < kFiles; ++i) {
        const std::string folder = "f" + std::to_string(i % 7) + "/";
        if (i < 7) {
            fs::create_directories(dl.file(folder));
            fs::create_directories(app.file(folder));
        }
        const std::string name = folder + "file" + std::to_string(i);
        test::WriteFile(dl.file(name), "new");
        plan.push_back({dl.file(name), app.file(name)});
    }
    // Copies the whole valid plan and inserts one extra pair at a position, so each case is that
    // plan plus a single fault at its start or end.
    auto with = [&](std::size_t at, FilePair extra) {
        std::vector<FilePair> pairs = plan;
        pairs.insert(pairs.begin() + static_cast<std::ptrdiff_t>(at), std::move(extra));
        return pairs;
    };
    test::WriteFile(dl.file("extra"), "new");
    // With kFiles 3000 the last file is file2999 in f3, since 2999 % 7 = 3.
    const std::string first = app.file("f0/file0"), last = app.file("f" + std::to_string((kFiles - 1) % 7) + "/file" +
                                                                    std::to_string(kFiles - 1));
    const std::string lastSource = plan.back().source;
    struct Case {
        const char* what;
        std::vector<FilePair> pairs;
        const char* reason;  // empty: accepted
    };
    // f1/../f3/file2999 names the last destination and f2/../f0/file0 names the first source, so
    // only a check that normalises paths and compares with every pair, not just its neighbours,
    // finds them.
    const std::vector<Case> cases = {
        {"every destination once", plan, ""},
        {"the first destination again, last", with(plan.size(), {dl.file("extra"), first}), "two files"},
        {"the last destination by another name, first",
         with(0, {dl.file("extra"), app.file("f1/../") + fs::path(last).lexically_relative(app.path()).string()}),
         "two files"},
        {"the last source as the first destination", with(0, {dl.file("extra"), lastSource}), "source of another"},
        {"the first source by another name, last",
         with(plan.size(), {dl.file("extra"), dl.file("f2/../f0/file0")}), "source of another"},
        {"the information file, last", with(plan.size(), {dl.file("extra"), info}), "own information file"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Only the plan check runs here, without ReplaceFiles; the first case must be accepted to
        // show that the plan itself is valid.
        const bool accepted = CheckCopyPlan(c.pairs, info, error);
        EXPECT_EQ(accepted, *c.reason == 0) << c.what << ": " << error;
        if (*c.reason) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        }
    }
}

// An updater that has committed deletes what it kept after the relaunch, holding the journal's
// lock. The program it started leaves that journal to it instead of waiting (also once it has
// removed its information file); a new update's downloads wait for it; once it is gone (killed),
// whoever comes next finishes its clean-up and leaves every new file in place.
TEST(ReplaceFiles, ACleanUpAtWorkIsLeftToItsUpdater)
{
    using namespace std::chrono_literals;
    test::TempFolder dl, app;
    const std::string info = dl.file("update.vli");
    test::WriteFile(info, "2.0\r\n2026-12-15\r\n");
    test::WriteFile(app.file("a"), "old a");
    test::WriteFile(dl.file("a"), "new a");
    Steps steps;
    std::string error;
    // The replacement commits and, as the next check shows, keeps the old file beside the new one
    // until the clean-up.
    ASSERT_TRUE(ReplaceFiles({{dl.file("a"), app.file("a")}}, info, steps, error)) << error;
    const std::vector<std::string> kept = Listing(app.path());
    ASSERT_EQ(kept.size(), 2u) << "the old file is kept beside the new one";
    {
        // cleaner holds the committed journal's lock, as an updater at work on its clean-up would;
        // while it is held, nobody else may clean up.
        InstallLock cleaner;
        ASSERT_TRUE(LockCommittedJournal(info, cleaner));
        for (const bool infoRemoved : {false, true}) {
            if (infoRemoved)
                fs::remove(info);
            // With the lock held, recovery is expected to return an empty string and touch
            // nothing, both with and without the information file.
            EXPECT_EQ(RecoverInterruptedInstall(info), "") << infoRemoved;
            // AwaitCleanUp gives up after 20 ms and reports false because the lock is still held.
            EXPECT_FALSE(AwaitCleanUp(info, 20ms)) << infoRemoved;
            EXPECT_EQ(Listing(app.path()), kept) << infoRemoved;
            EXPECT_TRUE(fs::exists(dl.file("a"))) << infoRemoved;
            EXPECT_TRUE(fs::exists(JournalPath(info))) << infoRemoved;
            // Neither call recreates the information file, so once the first pass removes it, it
            // stays absent.
            EXPECT_EQ(fs::exists(info), !infoRemoved) << infoRemoved << ": a stand-in goes again";
        }
    }
    // cleaner is out of scope here, so AwaitCleanUp with no wait at all is expected to finish the
    // clean-up itself: the journal and download go, and only the new a is left.
    EXPECT_TRUE(AwaitCleanUp(info, 0ms));
    EXPECT_FALSE(fs::exists(JournalPath(info)));
    EXPECT_FALSE(fs::exists(dl.file("a")));
    EXPECT_EQ(Listing(app.path()), std::vector<std::string>{"a"});
    EXPECT_EQ(test::ReadFile(app.file("a")), "new a");
}

// Every step of a replacement made to fail in turn (the second rename among them): the step's
// reason is given, every old file is back, the new destination is gone, nothing is left beside
// the destinations and the downloads are kept. The first run without a failure commits.
// A folder on the way to a destination that is a link another user could have put there (a
// group member's "lib" in a shared product folder, leading into the user's home) is never
// written through; a replaced file keeps its owner where the updater may give it away.
TEST(ReplaceFiles, NeverWritesThroughALinkAnotherUserCouldHavePut)
{
    test::TempFolder dl, app, home;
    const std::string info = dl.file("update.vli");
    test::WriteFile(info, "2.0\r\n2026-12-15\r\n");
    test::WriteFile(dl.file("extra.dat"), "the update's file");
    fs::create_directories(app.file("shared"));
    ::chmod(app.file("shared").c_str(), 0775);
    fs::create_directory_symlink(home.path(), app.file("shared/lib"));
    fs::create_directories(app.file("private"));
    fs::create_directory_symlink(home.path(), app.file("private/lib"));
    // The second destination lies in a folder under the link that does not exist yet, so creating
    // a folder through the link is refused too.
    std::vector<std::string> links = {app.file("shared/lib/extra.dat"), app.file("shared/lib/sub/extra.dat")};
    if (::geteuid() == 0 && ::lchown(app.file("private/lib").c_str(), 65534, 65534) == 0)
        links.push_back(app.file("private/lib/extra.dat"));  // another user's link in our folder
    for (const std::string& destination : links) {
        Steps steps;
        std::string error;
        EXPECT_FALSE(ReplaceFiles({{dl.file("extra.dat"), destination}}, info, steps, error)) << destination;
        EXPECT_NE(error.find("another user could have put there"), std::string::npos) << destination << ": " << error;
        EXPECT_TRUE(error.ends_with("No file was replaced.")) << error;
        // home must stay empty: neither a staged file nor a created folder may land behind a link.
        EXPECT_TRUE(fs::is_empty(home.path())) << destination;
        EXPECT_FALSE(fs::exists(JournalPath(info))) << destination;
    }
}

TEST(ReplaceFiles, AReplacedFileKeepsItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    test::TempFolder dl, app;
    const std::string info = dl.file("update.vli");
    test::WriteFile(info, "2.0\r\n2026-12-15\r\n");
    test::WriteFile(dl.file("a"), "new a");
    test::WriteFile(app.file("a"), "old a");
    // The old a belongs to uid 65534 and has set-user-ID in 04750; the new file must end up with
    // the same owner, group and bits.
    ASSERT_EQ(::chown(app.file("a").c_str(), 65534, 65534), 0);
    ::chmod(app.file("a").c_str(), 04750);
    Steps steps;
    std::string error;
    ASSERT_TRUE(ReplaceFiles({{dl.file("a"), app.file("a")}}, info, steps, error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(app.file("a").c_str(), &st), 0);
    EXPECT_EQ(test::ReadFile(app.file("a")), "new a");
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 04750u) << "the bits are set after the owner, which clears set-user-ID";
}

TEST(ReplaceFiles, AFailureAtAnyStepPutsEveryOldFileBack)
{
    test::TempFolder dl, app;
    const std::string info = dl.file("update.vli");
    const std::vector<FilePair> pairs = {
        {dl.file("one"), app.file("one")},
        {dl.file("two"), app.file("two")},
        {dl.file("three"), app.file("new/three")},
    };
    int failures = 0;
    // Steps are numbered from 1; the loop ends at the first number past the last step, where the
    // run succeeds. 50 only bounds the loop.
    for (int step = 1; step < 50; ++step) {
        // Each round restores the start: three downloads, two old files, no new folder and a fresh
        // information file.
        for (const char* name : {"one", "two", "three"})
            test::WriteFile(dl.file(name), std::string("new ") + name);
        test::WriteFile(app.file("one"), "old one");
        test::WriteFile(app.file("two"), "old two");
        fs::remove_all(app.file("new"));
        test::WriteFile(info, "2.0\r\n2026-12-15\r\n");

        // Sets the variable for this round only; Steps::FromEnvironment reads it so that the step
        // with that number fails with Input/output error.
        test::ScopedEnv fail("VELLUM_UPDATER_FAIL_AT", std::to_string(step).c_str());
        Steps steps = Steps::FromEnvironment();
        std::string error;
        if (ReplaceFiles(pairs, info, steps, error))
            break;
        ++failures;
        EXPECT_NE(error.find("Input/output error"), std::string::npos) << step << ": " << error;
        EXPECT_TRUE(error.ends_with("\r\nNo file was replaced.")) << step << ": " << error;
        EXPECT_EQ(test::ReadFile(app.file("one")), "old one") << step;
        EXPECT_EQ(test::ReadFile(app.file("two")), "old two") << step;
        EXPECT_FALSE(fs::exists(app.file("new/three"))) << step;
        EXPECT_EQ(Listing(app.path()), (std::vector<std::string>{"one", "two"})) << step << ": the folder made goes too";
        // After any failure all three downloads, three among them, are still in place beside the
        // information file.
        EXPECT_EQ(Listing(dl.path()), (std::vector<std::string>{"one", "three", "two", "update.vli"})) << step;
    }
    // The journal, three stagings, two moves aside, three renames, the folder flush, the commit.
    EXPECT_EQ(failures, 11);
    // After the loop the successful run has put three into the folder it created; no
    // FinishReplacement is called, so kept old files are not checked.
    EXPECT_EQ(test::ReadFile(app.file("new/three")), "new three");
}

}  // namespace vellum::updater
