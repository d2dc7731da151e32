/*
 * Checks WhyOthersCanRename, OpenFolder and MissingFolders on folder trees in a temporary folder.
 * WhyOthersCanRename returns an empty string when no other user could rename a folder on the way,
 * and otherwise a reason naming that folder. OpenFolder returns a handle to the folder reached, or
 * an invalid handle with the reason in its error. MissingFolders lists, without making them, the
 * folders that OpenFolder makes when asked to create. Cases that hand a file to another user run
 * only as root.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/SafePath.h"
#include "support/TempFolder.h"

namespace vellum::platform {

namespace fs = std::filesystem;

namespace {

bool IsRoot() { return ::geteuid() == 0; }

// The folder an open handle stands for.
std::string PathOf(const FileHandle& handle)
{
    // The /proc/self/fd link gives the real path the handle refers to, after any links on the way
    // were followed.
    return fs::read_symlink("/proc/self/fd/" + std::to_string(handle.get())).string();
}

}  // namespace

TEST(SafePath, WhoElseCanRenameAFolder)
{
    test::TempFolder root;
    const std::string base = root.path().string();
    fs::create_directories(base + "/a/b");
    struct Case {
        const char* what;
        mode_t a;          // the mode of base/a
        uid_t owner;       // the owner of base/a
        const char* fault;  // the reason, empty when no one else can
    } cases[] = {
        {"private", 0755, 0, ""},
        {"written by everyone", 0777, 0, "/a\" can be written by every user"},
        {"written by its group", 0775, 0, "/a\" can be written by its group"},
        {"sticky", 01777, 0, ""},
        {"another user's", 0755, 65534, "/a\" belongs to user 65534"},
    };
    // The sticky case gives no reason even though everyone may write there. Cases that give the
    // folder to another user are skipped unless running as root, since lchown to another owner
    // needs that.
    for (const Case& c : cases) {
        if (c.owner != 0 && !IsRoot())
            continue;
        ::chmod((base + "/a").c_str(), c.a);
        // An owner of 0 in the table means the running user here, not root.
        ASSERT_EQ(::lchown((base + "/a").c_str(), c.owner == 0 ? ::geteuid() : c.owner, -1), 0);
        const std::string why = WhyOthersCanRename(base + "/a/b/");
        // An empty fault means the call must return an empty string.
        if (*c.fault == '\0')
            EXPECT_EQ(why, "") << c.what;
        else
            EXPECT_NE(why.find(c.fault), std::string::npos) << c.what << ": " << why;
    }
    ::chmod((base + "/a").c_str(), 0755);
    // Mode and owner are restored so the link check below sees /a as private.
    ASSERT_EQ(::lchown((base + "/a").c_str(), ::geteuid(), -1), 0);

    // A link of ours on the way is as safe as where it leads.
    fs::create_directories(base + "/open/inner");
    ::chmod((base + "/open").c_str(), 0777);
    fs::create_directory_symlink(base + "/open/inner", base + "/a/link");
    // The link belongs to us and sits in private /a, so it is followed, and the reason is found at
    // its target's parent /open, which has mode 0777.
    EXPECT_NE(WhyOthersCanRename(base + "/a/link/").find("/open\" can be written by every user"), std::string::npos);
    EXPECT_NE(WhyOthersCanRename("relative/folder").find("not an absolute path"), std::string::npos);
}

// A destination's folders are walked from "/" without following a link that another user could
// have put on the way; the walk ends in the folder it was asked for, never elsewhere.
TEST(SafePath, OpenFolderFollowsOnlyLinksNoOtherUserCouldHavePut)
{
    test::TempFolder root;
    const std::string base = root.path().string();
    fs::create_directories(base + "/ours/real");
    fs::create_directories(base + "/shared");
    fs::create_directories(base + "/victim");
    ::chmod((base + "/shared").c_str(), 0775);
    fs::create_directory_symlink(base + "/ours/real", base + "/ours/link");
    // /shared has mode 0775, so its group could have planted this link, and the link is refused.
    fs::create_directory_symlink("../victim", base + "/shared/planted");
    // A link that leads to itself fails with the system's loop error rather than walking forever.
    fs::create_directory_symlink(base + "/ours/loop", base + "/ours/loop");
    test::WriteFile(base + "/ours/file", "not a folder");
    struct Case {
        const char* what;
        std::string folder;
        std::string opens;  // the folder reached, empty when refused
        const char* reason;
    } cases[] = {
        {"plain folders", base + "/ours/real/", base + "/ours/real", ""},
        {"our link in our folder", base + "/ours/link/", base + "/ours/real", ""},
        {"a link in a folder others write to", base + "/shared/planted/", "", "another user could have put there"},
        {"a link that leads to itself", base + "/ours/loop/", "", "Too many levels"},
        {"a file on the way", base + "/ours/file/x/", "", "Not a directory"},
        {"a missing folder", base + "/ours/none/", "", "No such file"},
        {"..", base + "/ours/real/../../victim/", "", "holds \"..\""},
        {"a relative path", "ours/real/", "", "not an absolute path"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Passing false with no list to fill means these calls create nothing.
        const FileHandle handle = OpenFolder(c.folder, false, nullptr, error);
        if (c.opens.empty()) {
            EXPECT_FALSE(handle.valid()) << c.what;
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        } else {
            ASSERT_TRUE(handle.valid()) << c.what << ": " << error;
            EXPECT_EQ(PathOf(handle), c.opens) << c.what;
        }
    }
    if (IsRoot()) {
        // Another user's link, even in a folder of ours.
        fs::create_directory_symlink(base + "/victim", base + "/ours/theirs");
        ASSERT_EQ(::lchown((base + "/ours/theirs").c_str(), 65534, 65534), 0);
        std::string error;
        EXPECT_FALSE(OpenFolder(base + "/ours/theirs/", false, nullptr, error).valid());
        EXPECT_NE(error.find("another user could have put there"), std::string::npos) << error;
    }
    // The victim folder stays empty whatever the cases did.
    EXPECT_TRUE(fs::is_empty(base + "/victim"));
}

TEST(SafePath, MissingFoldersAreListedAndMade)
{
    test::TempFolder root;
    const std::string base = root.path().string();
    fs::create_directories(base + "/have");
    std::vector<std::string> missing;
    std::string error;
    // Listing alone makes nothing. The entries keep their trailing slash and are listed outermost
    // first.
    ASSERT_TRUE(MissingFolders(base + "/have/x/y/", missing, error)) << error;
    EXPECT_EQ(missing, (std::vector<std::string>{base + "/have/x/", base + "/have/x/y/"}));
    EXPECT_FALSE(fs::exists(base + "/have/x"));

    std::vector<std::string> created;
    // Creating makes the listed folders and reports them in the same order.
    const FileHandle handle = OpenFolder(base + "/have/x/y/", true, &created, error);
    ASSERT_TRUE(handle.valid()) << error;
    EXPECT_EQ(created, missing);
    EXPECT_EQ(PathOf(handle), base + "/have/x/y");

    missing.clear();
    ASSERT_TRUE(MissingFolders(base + "/have/x/y/", missing, error)) << error;
    EXPECT_TRUE(missing.empty());
    // A link on the way is refused before anything is made, when it was not ours to follow.
    fs::create_directories(base + "/open");
    ::chmod((base + "/open").c_str(), 0777);
    fs::create_directory_symlink(base + "/have", base + "/open/link");
    // The link in the 0777 folder is refused by both calls before anything is made through it.
    EXPECT_FALSE(MissingFolders(base + "/open/link/new/", missing, error));
    EXPECT_FALSE(OpenFolder(base + "/open/link/new/", true, &created, error).valid());
    EXPECT_FALSE(fs::exists(base + "/have/new"));
}

}  // namespace vellum::platform
