/*
 * Tests CopyFileWithProgress on real files in a temporary folder: the copied bytes, one progress
 * call per block, cancelling with or without a question to the user, size limits, files under
 * /proc, and how times, modes, links, FIFOs and errors at either end are handled. The Copy fixture
 * gives every test a folder, a CancelToken and a ScriptedPrompter that answers nothing unless
 * scripted. Recorder stands in for the observer: it logs each progress call and can press Cancel
 * from inside one, which is how the cancel tests place a request between two blocks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "utils/UtilsCopy.h"
#include "support/ScriptedPrompter.h"
#include "support/TempFolder.h"

namespace vellum {

namespace fs = std::filesystem;
using platform::MsgResult;

namespace {

// One progress report as the observer received it: bytes copied so far and the source size.
struct Call {
    std::uint64_t done, total;
};

// The cancel question handed to the observer; CancelWithWarningAsksTheUser checks that the prompt
// shows exactly this text.
const std::string kQuestion = "The update is not complete. Are you sure you want to cancel?";

// Records each progress call; optionally presses Cancel after block `cancelAt`.
struct Recorder : CopyObserver {
    // The base gets the prompter, the title "Product" and the question, so a copy run with the
    // warning asks through `user`.
    Recorder(platform::Prompter& user, CancelToken& token) : CopyObserver(user, "Product", kQuestion), cancel(token) {}
    void Progress(std::uint64_t done, std::uint64_t total, std::uint64_t) override
    {
        calls.push_back({done, total});
        // The size is at least 1 after the push, so the default cancelAt of 0 never requests a
        // cancel.
        if (calls.size() == cancelAt)
            cancel.Request();
    }
    CancelToken& cancel;
    std::vector<Call> calls;
    std::size_t cancelAt = 0;
};

// Bytes that change with their position, so a block written at the wrong offset, twice or not at
// all makes the comparison fail.
std::string Pattern(std::size_t size)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(i * 7 + i / 251);
    return s;
}

class Copy : public ::testing::Test {
protected:
    // A copy that nobody watches.
    void CopyQuietly(const std::string& source, const std::string& destination)
    {
        // A default-built observer: nothing is recorded and no one is asked.
        CopyObserver quiet;
        CopyFileWithProgress(source, destination, quiet, cancel, false);
    }
    test::TempFolder dir;
    CancelToken cancel;
    test::ScriptedPrompter user;  // asked nothing unless a test says so
};

}  // namespace

TEST_F(Copy, BlocksAndProgress)
{
    const std::size_t B = kCopyBlockSize;
    // One case per source size, with the `done` value expected from each progress call in order.
    struct Case {
        std::size_t size;
        std::vector<std::uint64_t> done;
    } cases[] = {
        {0, {0}},
        {100, {100}},
        {B, {B, B}},  // a full block needs a second, empty round
        {B + 1, {B, B + 1}},
        {3 * B + 5, {B, 2 * B, 3 * B, 3 * B + 5}},
    };
    for (const Case& c : cases) {
        std::string content = Pattern(c.size);
        test::WriteFile(dir.file("src"), content);
        // The stale destination is longer than any source here, so equal contents afterwards also
        // prove that the old tail was cut off.
        test::WriteFile(dir.file("dst"), std::string(5 * B, 'x'));  // longer: truncated
        // A fresh Recorder per case starts with no calls, and its cancelAt of 0 never cancels.
        Recorder rec(user, cancel);
        CopyFileWithProgress(dir.file("src"), dir.file("dst"), rec, cancel, false);
        EXPECT_EQ(test::ReadFile(dir.file("dst")), content) << c.size;
        std::vector<std::uint64_t> done;
        for (const Call& call : rec.calls) {
            done.push_back(call.done);
            // Every call reports the source size as total, even when the source is empty.
            EXPECT_EQ(call.total, c.size);
        }
        // For 3 * B + 5 this is four calls, B, 2B, 3B and 3B + 5; for an empty file a single call
        // reports 0.
        EXPECT_EQ(done, c.done) << c.size;
    }
}

TEST_F(Copy, LargeFileComesWholeWithOneCallPerBlock)
{
    // More than one chunk the kernel moves at once, and not a whole number of blocks.
    const std::size_t size = 40 * kCopyBlockSize + 123;
    const std::string content = Pattern(size);
    test::WriteFile(dir.file("src"), content);
    Recorder rec(user, cancel);
    CopyFileWithProgress(dir.file("src"), dir.file("dst"), rec, cancel, false);
    EXPECT_TRUE(test::ReadFile(dir.file("dst")) == content);
    // ASSERT rather than EXPECT, so the indexing below stays inside the vector.
    ASSERT_EQ(rec.calls.size(), 41u);
    for (std::size_t i = 0; i < 40; ++i)
        ASSERT_EQ(rec.calls[i].done, (i + 1) * kCopyBlockSize) << i;
    EXPECT_EQ(rec.calls.back().done, size);
}

// The cancel is pressed during the 21st progress call; the copy still finishes the 22nd block, so
// the destination holds 22 full blocks that match the start of the source.
TEST_F(Copy, CancelLateInALargeFileCutsTheCopyAtTheNextBlock)
{
    test::WriteFile(dir.file("src"), Pattern(40 * kCopyBlockSize));
    Recorder rec(user, cancel);
    rec.cancelAt = 21;
    CopyFileWithProgress(dir.file("src"), dir.file("dst"), rec, cancel, false);
    EXPECT_EQ(rec.calls.size(), 22u);
    EXPECT_EQ(fs::file_size(dir.file("dst")), 22 * kCopyBlockSize);
    EXPECT_TRUE(test::ReadFile(dir.file("dst")) == Pattern(22 * kCopyBlockSize));
}

// A size limit is held while copying: never more than the limit and one byte are read, whatever
// the source's size (a sparse file of 64 MiB, a /proc file that claims to be empty).
TEST_F(Copy, ASizeLimitStopsTheCopyOneByteAfterIt)
{
    // Each case gives a source, a limit and the byte count expected. A 64 MiB sparse file with
    // limit 14 yields 15. The pattern file with limit 2B yields 2B + 1. A limit equal to the
    // file's size 3B + 5 yields the whole file, because no byte lies past it. Limit 0 sets no
    // limit. A /proc file with limit 10 yields 11.
    const std::size_t B = kCopyBlockSize;
    {
        std::ofstream sparse(dir.file("sparse"), std::ios::binary);
    }
    // 64u << 20 bytes of hole, read back as zeros without taking disk space.
    fs::resize_file(dir.file("sparse"), 64u << 20);
    test::WriteFile(dir.file("pattern"), Pattern(3 * B + 5));
    struct Case {
        std::string source;
        std::uint64_t limit, copied;
    } cases[] = {
        {dir.file("sparse"), 14, 15},
        {dir.file("pattern"), 2 * B, 2 * B + 1},
        {dir.file("pattern"), 3 * B + 5, 3 * B + 5},
        {dir.file("pattern"), 0, 3 * B + 5},
        {"/proc/self/status", 10, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " limit " + std::to_string(c.limit));
        CopyObserver quiet;
        // The return value is the number of bytes written to the destination.
        EXPECT_EQ(CopyFileWithProgress(c.source, dir.file("dst"), quiet, cancel, false, c.limit), c.copied);
        EXPECT_EQ(fs::file_size(dir.file("dst")), c.copied);
        // Only the pattern file's bytes are known here, so contents are compared for it alone.
        if (c.source == dir.file("pattern")) {
            EXPECT_TRUE(test::ReadFile(dir.file("dst")) == test::ReadFile(c.source).substr(0, c.copied));
        }
    }
}

TEST_F(Copy, AFileTheKernelCannotMoveIsReadInstead)
{
    // Files under /proc claim to be empty, and the kernel moves nothing of them by copy_file_range.
    const std::string expected = test::ReadFile("/proc/self/environ");
    // An empty environment would make the comparison below pass without copying anything.
    ASSERT_FALSE(expected.empty());
    CopyQuietly("/proc/self/environ", dir.file("dst"));
    EXPECT_EQ(test::ReadFile(dir.file("dst")), expected);
}

// The source gets mode 0750 and a time 50 hours back; the destination lies in folders that do not
// exist yet, and the copy must create them.
TEST_F(Copy, DestinationGetsTheSourceTimeAndFolders)
{
    test::WriteFile(dir.file("src"), "abc");
    ::chmod(dir.file("src").c_str(), 0750);
    auto when = fs::file_time_type::clock::now() - std::chrono::hours(50);
    fs::last_write_time(dir.file("src"), when);
    const std::string dst = dir.file("new/deeper/dst");
    CopyQuietly(dir.file("src"), dst);
    EXPECT_EQ(test::ReadFile(dst), "abc");
    EXPECT_EQ(fs::last_write_time(dst), when);
    EXPECT_EQ(fs::status(dst).permissions(), fs::perms(0750)) << "a new copy keeps the execute bits";
}

// The link at the destination points out of the temporary folder: after the copy its target still
// reads "mine", and the destination is an ordinary file with the new bytes.
TEST_F(Copy, ALinkAtTheDestinationIsReplacedNotFollowed)
{
    test::TempFolder outside;
    const std::string victim = outside.file("authorized_keys");
    test::WriteFile(victim, "mine");
    test::WriteFile(dir.file("src"), "copied");
    fs::create_symlink(victim, dir.file("dst"));
    CopyQuietly(dir.file("src"), dir.file("dst"));
    EXPECT_EQ(test::ReadFile(victim), "mine");
    EXPECT_FALSE(fs::is_symlink(dir.file("dst")));
    EXPECT_EQ(test::ReadFile(dir.file("dst")), "copied");
}

TEST_F(Copy, WhatIsNeitherAFileNorALinkAtTheDestinationIsRefusedAndKept)
{
    test::WriteFile(dir.file("src"), "copied");
    // A FIFO at the destination: the copy throws IoError and leaves it in place.
    ASSERT_EQ(::mkfifo(dir.file("dst").c_str(), 0600), 0);
    EXPECT_THROW(CopyQuietly(dir.file("src"), dir.file("dst")), IoError);
    EXPECT_TRUE(fs::is_fifo(dir.file("dst")));
}

// Unlike a new copy, which takes the source's mode, an existing destination keeps its own 0600
// rather than the source's 0755.
TEST_F(Copy, AReplacedDestinationKeepsItsMode)
{
    test::WriteFile(dir.file("src"), "new");
    ::chmod(dir.file("src").c_str(), 0755);
    test::WriteFile(dir.file("dst"), "old");
    ::chmod(dir.file("dst").c_str(), 0600);
    CopyQuietly(dir.file("src"), dir.file("dst"));
    EXPECT_EQ(test::ReadFile(dir.file("dst")), "new");
    EXPECT_EQ(fs::status(dir.file("dst")).permissions(), fs::perms(0600));
}

// Copying a file onto itself leaves its bytes alone and reports no progress.
TEST_F(Copy, SamePathDoesNothing)
{
    test::WriteFile(dir.file("f"), "keep");
    Recorder rec(user, cancel);
    CopyFileWithProgress(dir.file("f"), dir.file("f"), rec, cancel, false);
    EXPECT_EQ(test::ReadFile(dir.file("f")), "keep");
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(Copy, FailuresRaiseIoErrors)
{
    test::WriteFile(dir.file("src"), "abc");
    test::WriteFile(dir.file("plain"), "x");
    // Each case gives a source, a destination and text the error message must contain: a missing
    // source, a folder as source, a destination under a plain file, and a folder as destination.
    struct Case {
        std::string source, destination, named;
    } cases[] = {
        {dir.file("missing"), dir.file("dst"), "missing"},
        {dir.path().string(), dir.file("dst"), dir.path().string()},  // a folder
        {dir.file("src"), dir.file("plain/dst"), "plain/dst"},
        {dir.file("src"), dir.path().string(), dir.path().string()},
    };
    for (const Case& c : cases) {
        try {
            CopyQuietly(c.source, c.destination);
            // Reached only when no error was thrown; it records a failure and moves on to the next
            // case.
            ADD_FAILURE() << "no error for " << c.source << " -> " << c.destination;
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}

TEST_F(Copy, CancelWithoutWarningEndsAfterTheBlock)
{
    test::WriteFile(dir.file("src"), Pattern(4 * kCopyBlockSize));
    test::ScriptedPrompter script;
    Recorder rec(script, cancel);
    rec.cancelAt = 1;
    // The last argument is false, so the observer never asks; the request stays set for the test
    // to read.
    CopyFileWithProgress(dir.file("src"), dir.file("dst"), rec, cancel, false);
    EXPECT_TRUE(script.asked.empty()) << "no question without the warning";
    // Pressed during the first block's progress: the check after the second block ends it.
    EXPECT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(fs::file_size(dir.file("dst")), 2 * kCopyBlockSize);
    EXPECT_TRUE(cancel.Requested());
}

TEST_F(Copy, CancelWithWarningAsksTheUser)
{
    // With the warning, a Yes keeps the cancel: the copy stops after the second block at 2B and
    // the token stays requested. A No withdraws it: all 4B bytes are copied and the token is
    // cleared.
    struct Case {
        MsgResult answer;
        std::size_t size;
        bool stillRequested;
    } cases[] = {
        {MsgResult::Yes, 2 * kCopyBlockSize, true},
        {MsgResult::No, 4 * kCopyBlockSize, false},
    };
    for (const Case& c : cases) {
        test::WriteFile(dir.file("src"), Pattern(4 * kCopyBlockSize));
        // A new prompter per case, so `asked` holds just this case's question.
        test::ScriptedPrompter script;
        script.messageAnswers = {c.answer};
        Recorder rec(script, cancel);
        rec.cancelAt = 1;
        CopyFileWithProgress(dir.file("src"), dir.file("dst"), rec, cancel, true);
        EXPECT_EQ(fs::file_size(dir.file("dst")), c.size);
        EXPECT_EQ(cancel.Requested(), c.stillRequested);
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_EQ(script.asked[0].title, "Product");
        EXPECT_EQ(script.asked[0].text, kQuestion);
        EXPECT_EQ(script.asked[0].buttons, platform::MsgButtons::YesNo);
        // The token belongs to the fixture and is shared by both cases; clearing it keeps a Yes
        // from cancelling the next copy before it starts.
        cancel.Clear();
    }
}

}  // namespace vellum
