#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/TempFolder.h"
#include "updater/ReplaceFiles.h"

namespace vellum::updater {

namespace fs = std::filesystem;

namespace {

fs::perms Perms(const std::string& path) { return fs::status(path).permissions(); }

// Every file below `folder`, hidden staging files included.
std::vector<std::string> Listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(e.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(ReplaceFiles, PairsFromTheInstallationLines)
{
    using Lines = std::vector<std::string>;
    auto pairs = PairsFromLines(Lines{"/d/a", "/app/a", "\\d\\b", "/app/sub\\b", "/d/odd"});
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[1].source, "/d/b");
    EXPECT_EQ(pairs[1].destination, "/app/sub/b");
    EXPECT_EQ(pairs[2].source, "/d/odd");
    EXPECT_EQ(pairs[2].destination, "");
    EXPECT_TRUE(PairsFromLines(Lines{"", ""}).empty()) << "a blank line pair is nothing to do";
    EXPECT_TRUE(PairsFromLines(Lines{}).empty());
}

TEST(ReplaceFiles, ReplacesInOrderAndKeepsPermissions)
{
    test::TempFolder dl, app;
    test::WriteFile(dl.file("a"), "new a");
    test::WriteFile(dl.file("b"), "new b");
    ::chmod(dl.file("a").c_str(), 0644);
    ::chmod(dl.file("b").c_str(), 0751);
    test::WriteFile(app.file("a"), "old a");
    ::chmod(app.file("a").c_str(), 0700);

    std::string error;
    ASSERT_TRUE(ReplaceFiles({{dl.file("a"), app.file("a")}, {dl.file("b"), app.file("sub/dir/b")}}, error)) << error;
    EXPECT_EQ(test::ReadFile(app.file("a")), "new a");
    EXPECT_EQ(Perms(app.file("a")), fs::perms(0700)) << "the replaced file's bits";
    EXPECT_EQ(test::ReadFile(app.file("sub/dir/b")), "new b");
    EXPECT_EQ(Perms(app.file("sub/dir/b")), fs::perms(0751)) << "the source's bits";
    EXPECT_TRUE(fs::is_empty(dl.path())) << "sources are deleted";
    EXPECT_EQ(Listing(app.path()), (std::vector<std::string>{"a", "sub", "sub/dir", "sub/dir/b"}));
}

TEST(ReplaceFiles, AFileAlreadyInPlaceStays)
{
    test::TempFolder app;
    test::WriteFile(app.file("a"), "same");
    fs::create_symlink(app.file("a"), app.file("link"));
    std::string error;
    ASSERT_TRUE(ReplaceFiles({{app.file("a"), app.file("a")}, {app.file("link"), app.file("a")}}, error)) << error;
    EXPECT_EQ(test::ReadFile(app.file("a")), "same");
}

TEST(ReplaceFiles, AnyFailureLeavesEverythingAsItWas)
{
    test::TempFolder dl, app;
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
    for (const Case& c : cases) {
        test::WriteFile(dl.file("a"), "new a");
        test::WriteFile(dl.file("b"), "new b");
        test::WriteFile(app.file("a"), "old a");
        const std::vector<std::string> before = Listing(app.path());
        std::string error;
        EXPECT_FALSE(ReplaceFiles({{dl.file("a"), app.file("a")}, {c.source, c.destination}}, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(test::ReadFile(app.file("a")), "old a") << c.what;
        EXPECT_EQ(Listing(app.path()), before) << c.what << ": staged copies are removed";
        EXPECT_TRUE(fs::exists(dl.file("a")) && fs::exists(dl.file("b"))) << c.what << ": sources are kept";
    }
}

}  // namespace vellum::updater
