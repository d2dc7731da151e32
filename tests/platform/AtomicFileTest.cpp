#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "model/ObjectStream.h"
#include "model/TvlServer.h"
#include "platform/AtomicFile.h"
#include "platform/SaveModelFile.h"
#include "support/TempFolder.h"

namespace vellum::platform {

namespace fs = std::filesystem;

namespace {

// Sets the process umask for the life of the object.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(saved_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t saved_;
};

// Opens the FIFO for writing as soon as a reader waits on it and closes it again, so that a
// reader that blocked in open() gets an empty file instead of hanging the test.
class FifoRescuer {
public:
    explicit FifoRescuer(std::string fifo)
        : thread_([this, fifo] {
              while (!done_) {
                  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0)
                      ::close(fd);
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    ~FifoRescuer()
    {
        done_ = true;
        thread_.join();
    }
    FifoRescuer(const FifoRescuer&) = delete;
    FifoRescuer& operator=(const FifoRescuer&) = delete;

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The routines that replace a file whole, and the save of model files that goes through one.
struct Writer {
    const char* name;
    std::function<bool(const std::string& path)> write;
    std::string content;  // what a successful write leaves in the file
};

std::string ServerStream()
{
    const Bytes bytes = WriteObjectStream(TvlServer());
    return std::string(bytes.begin(), bytes.end());
}

std::vector<Writer> Writers()
{
    return {
        {"WriteFileAtomically", [](const std::string& path) { return WriteFileAtomically(path, "new"); }, "new"},
        {"WriteFileAtomicallyUnsynced",
         [](const std::string& path) { return WriteFileAtomicallyUnsynced(path, "new"); }, "new"},
        {"model save",
         [](const std::string& path) {
             try {
                 platform::SaveModelFile(path, TvlServer());
                 return true;
             } catch (const VlError&) {
                 return false;
             }
         },
         ServerStream()},
    };
}

}  // namespace

// One policy for every file replaced whole, whatever the umask: a new file gets 0644, an existing
// file keeps its permission bits, a link is followed and its target replaced, nothing is left
// behind, and a link that leads nowhere is a failure that leaves the link alone.
TEST(AtomicFile, OnePolicyForEveryWriter)
{
    const ScopedUmask mask(077);
    struct Case {
        const char* label;
        mode_t existingMode;  // 0: no file before
        bool throughLink;     // the path is a link to "real" in another folder
        mode_t expectedMode;
    };
    const Case cases[] = {
        {"new file", 0, false, 0644},
        {"private file", 0600, false, 0600},
        {"program", 0755, false, 0755},
        {"private file through a link", 0600, true, 0600},
        {"new file through a link", 0, true, 0},
    };
    for (const Writer& writer : Writers()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + ": " + c.label);
            test::TempFolder dir;
            fs::create_directory(dir.path() / "real");
            const std::string real = dir.file("real/f.inf");
            if (c.existingMode) {
                test::WriteFile(real, "old");
                ::chmod(real.c_str(), c.existingMode);
            }
            std::string path = real;
            if (c.throughLink) {
                path = dir.file("link.inf");
                fs::create_symlink("real/f.inf", path);
            }
            const bool written = writer.write(path);
            if (!c.expectedMode) {
                EXPECT_FALSE(written);
                EXPECT_TRUE(fs::is_symlink(path));
                EXPECT_FALSE(fs::exists(real));
            } else {
                ASSERT_TRUE(written);
                EXPECT_EQ(test::ReadFile(real), writer.content);
                EXPECT_EQ(fs::status(real).permissions(), fs::perms(c.expectedMode));
                EXPECT_EQ(fs::is_symlink(path), c.throughLink);
            }
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "real"), fs::directory_iterator()),
                      c.existingMode ? 1 : (c.expectedMode ? 1 : 0));
        }
    }
}

TEST(AtomicFile, ReadRefusesWhatIsNotARegularFileWithoutWaiting)
{
    test::TempFolder dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.path().string(), std::string("/dev/null")}) {
        const FifoRescuer rescuer(fifo);
        std::string bytes, error;
        EXPECT_FALSE(ReadWholeFile(path, bytes, &error)) << path;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
}

TEST(AtomicFile, ReplacesWholeKeepingModeAndLeavesNoTemporaryFile)
{
    test::TempFolder dir;
    std::string path = dir.file("f");
    ASSERT_TRUE(WriteFileAtomically(path, "one", nullptr, 0755));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0755));
    ::chmod(path.c_str(), 0600);
    ASSERT_TRUE(WriteFileAtomically(path, "two"));
    EXPECT_EQ(test::ReadFile(path), "two");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, WritesThroughASymbolicLink)
{
    test::TempFolder dir;
    test::WriteFile(dir.file("real"), "old");
    fs::create_symlink("real", dir.file("link"));
    ASSERT_TRUE(WriteFileAtomically(dir.file("link"), "new"));
    EXPECT_TRUE(fs::is_symlink(dir.file("link")));
    EXPECT_EQ(test::ReadFile(dir.file("real")), "new");
}

TEST(AtomicFile, FailuresAreReported)
{
    test::TempFolder dir;
    test::WriteFile(dir.file("plain"), "x");
    std::string error, bytes;
    EXPECT_FALSE(WriteFileAtomically(dir.file("plain/f"), "x", &error));
    EXPECT_NE(error.find("plain"), std::string::npos) << error;
    EXPECT_FALSE(ReadWholeFile(dir.file("missing"), bytes, &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_FALSE(ReadWholeFile(dir.path().string(), bytes, &error));
}

}  // namespace vellum::platform
