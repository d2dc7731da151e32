#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "platform/AtomicFile.h"
#include "support/TempFolder.h"

namespace vellum::platform {

namespace fs = std::filesystem;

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
