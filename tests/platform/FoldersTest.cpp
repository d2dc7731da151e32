/*
 * Tests the platform folder helpers: separator handling, the application and special folders,
 * recursive folder creation, and above all GetTempDir's choice of a private temporary folder. Each
 * test sets its environment through ScopedEnv and works in fresh TempFolder folders. GetTempDir is
 * expected to return a per-user folder below TMPDIR with mode 0700. Failing that, it tries in
 * order Temp/ beside the application, then folders below XDG_RUNTIME_DIR, XDG_CACHE_HOME or
 * HOME/.cache, and gives an empty string when none can be had. Cases that change a folder's owner
 * run only as root.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Folders.h"
#include "platform/Settings.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace vellum::platform {

namespace fs = std::filesystem;

namespace {

using test::ScopedEnv;

// lstat reports a link's own mode rather than its target's. Only the permission bits are kept, and
// a path that can't be examined reads as 0.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// The per-user folder name from the effective user id, with a trailing slash: for uid 1000,
// "vellum-1000/".
std::string UserFolderName() { return "vellum-" + std::to_string(::geteuid()) + "/"; }

}  // namespace

TEST(Folders, SeparatorHelpers)
{
    struct Case {
        const char* in;
        const char* trailing;
        const char* native;
    } cases[] = {
        {"", "", ""},
        {"/x", "/x/", "/x"},
        {"/x/", "/x/", "/x/"},
        {"sub\\file.exe", "sub\\file.exe/", "sub/file.exe"},
        {"a\\b/c\\", "a\\b/c\\/", "a/b/c/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddTrailingSeparator(c.in), c.trailing) << c.in;
        EXPECT_EQ(ToNativeSeparators(c.in), c.native) << c.in;
    }
}

TEST(Folders, ApplicationFolder)
{
    std::string exe = ExecutablePath();
    // The test binary is expected to be named platform_tests.
    EXPECT_EQ(fs::path(exe).filename(), "platform_tests");
    {
        // VELLUM_APP_DIR overrides the application folder and gains a trailing separator; once
        // unset, the folder of the executable is used.
        ScopedEnv env("VELLUM_APP_DIR", "/srv/app");
        EXPECT_EQ(AppDir(), "/srv/app/");
    }
    ScopedEnv env("VELLUM_APP_DIR", nullptr);
    EXPECT_EQ(AppDir(), fs::path(exe).parent_path().string() + "/");
}

TEST(Folders, TempDirIsAPrivateFolderPerUser)
{
    test::TempFolder tmp;
    ScopedEnv env("TMPDIR", tmp.path().c_str());
    std::string dir = GetTempDir();
    // The folder is made below TMPDIR with mode 0700.
    EXPECT_EQ(dir, tmp.file(UserFolderName()));
    EXPECT_EQ(ModeOf(dir), 0700u);

    ::chmod(dir.c_str(), 0777);  // opened up by someone: closed again
    // A later call returns the same folder and narrows its mode back to 0700.
    EXPECT_EQ(GetTempDir(), dir);
    EXPECT_EQ(ModeOf(dir), 0700u);
}

TEST(Folders, TempDirFallsBackBesideTheApplication)
{
    test::TempFolder tmp, app, elsewhere;
    ScopedEnv appEnv("VELLUM_APP_DIR", app.path().c_str());
    // When TMPDIR can't give a private folder, Temp/ beside the application folder is used, also
    // with mode 0700.
    const std::string fallback = app.file("Temp/");

    // A missing temporary folder.
    {
        ScopedEnv env("TMPDIR", tmp.file("missing").c_str());
        EXPECT_EQ(GetTempDir(), fallback);
        EXPECT_EQ(ModeOf(fallback), 0700u);
        // A missing TMPDIR is not created.
        EXPECT_FALSE(fs::exists(tmp.file("missing")));
    }
    // A symbolic link planted where our folder goes.
    {
        ScopedEnv env("TMPDIR", tmp.path().c_str());
        // A link at the per-user name must not be followed, even to a folder that exists.
        fs::create_symlink(elsewhere.path(), tmp.file("vellum-" + std::to_string(::geteuid())));
        EXPECT_EQ(GetTempDir(), fallback);
    }
    // A folder of another user.
    if (::geteuid() == 0) {
        test::TempFolder other;
        ScopedEnv env("TMPDIR", other.path().c_str());
        std::string planted = other.file(UserFolderName());
        fs::create_directory(planted);
        // Changing the owner needs root. The planted folder then belongs to a different user id
        // and must be refused.
        ASSERT_EQ(::chown(planted.c_str(), 12345, 12345), 0);
        EXPECT_EQ(GetTempDir(), fallback);
    }
}

// Another user who may write into TMPDIR (or a folder above it) without the sticky bit can
// rename our folder away and put a link in its place while we work in it: such a TMPDIR is
// passed over. With the sticky bit (as /tmp has) no one else may rename what is ours.
TEST(Folders, TempDirIsPassedOverWhereAnotherUserCouldRenameIt)
{
    test::TempFolder app;
    ScopedEnv appEnv("VELLUM_APP_DIR", app.path().c_str());
    struct Case {
        const char* what;
        mode_t shared, below;  // modes of TMPDIR's parent and of TMPDIR
        bool used;
    } cases[] = {
        {"private", 0755, 0755, true},
        {"TMPDIR written by everyone", 0755, 0777, false},
        {"TMPDIR written by its group", 0755, 0770, false},
        {"TMPDIR sticky", 0755, 01777, true},
        {"a parent written by everyone", 0777, 0755, false},
        {"a sticky parent", 01777, 0755, true},
    };
    for (const Case& c : cases) {
        test::TempFolder shared;
        const std::string tmp = shared.file("tmp");
        fs::create_directory(tmp);
        ::chmod(shared.path().c_str(), c.shared);
        ::chmod(tmp.c_str(), c.below);
        ScopedEnv env("TMPDIR", tmp.c_str());
        // Where the case is used, the result is the per-user folder below tmp; otherwise it is the
        // application's Temp/.
        EXPECT_EQ(GetTempDir(), c.used ? tmp + "/" + UserFolderName() : app.file("Temp/")) << c.what;
        EXPECT_EQ(fs::exists(tmp + "/" + UserFolderName()), c.used) << c.what << ": made only where it is used";
    }
    if (::geteuid() == 0) {
        // A folder on the way that another user owns: they may open it up at any time.
        test::TempFolder shared;
        ASSERT_EQ(::chown(shared.path().c_str(), 65534, 65534), 0);
        ScopedEnv env("TMPDIR", shared.path().c_str());
        EXPECT_EQ(GetTempDir(), app.file("Temp/"));
    }
}

TEST(Folders, TempDirIsNeverEmptyNorRelativeWhileAPrivateFolderCanBeHad)
{
    // The folder below TMPDIR is planted and the application's Temp is a link: the runtime
    // folder, then the cache folder take over.
    test::TempFolder tmp, app, runtime, cache, home, elsewhere;
    // Links to elsewhere occupy both the per-user folder below TMPDIR and the application's Temp,
    // so every case below must pass over them.
    fs::create_symlink(elsewhere.path(), tmp.file("vellum-" + std::to_string(::geteuid())));
    fs::create_symlink(elsewhere.path(), app.file("Temp"));
    test::WriteFile(home.file("file"), "not a folder");
    ScopedEnv tmpEnv("TMPDIR", tmp.path().c_str());
    ScopedEnv appEnv("VELLUM_APP_DIR", app.path().c_str());
    struct Case {
        const char* name;
        const char* runtime;
        const char* cache;
        const char* home;
        std::string expected;
    };
    // A path under a regular file, where no folder can ever be made.
    const std::string unusable = home.file("file/x");
    const std::string gone = runtime.file("gone");
    // Relative or missing XDG folders are skipped, and a missing one is not created. With no
    // XDG_CACHE_HOME, or a relative one, .cache below HOME is used. When nothing can hold a
    // private folder, the result is an empty string, never a relative path.
    const Case cases[] = {
        {"runtime folder", runtime.path().c_str(), nullptr, nullptr, runtime.file("vellum/")},
        {"no runtime folder", nullptr, cache.path().c_str(), nullptr, cache.file("vellum/")},
        {"a relative runtime folder", "run", cache.path().c_str(), nullptr, cache.file("vellum/")},
        {"a missing runtime folder", gone.c_str(), cache.path().c_str(), nullptr, cache.file("vellum/")},
        {"cache folder by default", nullptr, nullptr, home.path().c_str(), home.file(".cache/vellum/")},
        {"a relative cache folder", nullptr, "cache", home.path().c_str(), home.file(".cache/vellum/")},
        {"nothing to be had", unusable.c_str(), unusable.c_str(), unusable.c_str(), ""},
        {"nothing but relative folders", "run", "cache", "home", ""},
    };
    for (const Case& c : cases) {
        // A null value unsets the variable for the case.
        ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", c.runtime);
        ScopedEnv cacheEnv("XDG_CACHE_HOME", c.cache);
        ScopedEnv homeEnv("HOME", c.home);
        EXPECT_EQ(GetTempDir(), c.expected) << c.name;
        if (!c.expected.empty()) {
            // Whichever folder is chosen must end up with mode 0700.
            EXPECT_EQ(ModeOf(c.expected), 0700u) << c.name;
        }
    }
    // Nothing may have been created through the planted links, and the missing runtime folder
    // stays missing.
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    EXPECT_FALSE(fs::exists(gone));

    // A link planted where the runtime folder's own goes is passed over too.
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().c_str());
    // The first case made a vellum folder under the runtime folder; replacing it with a link must
    // send the search on to the cache folder.
    fs::remove_all(runtime.file("vellum"));
    fs::create_symlink(elsewhere.path(), runtime.file("vellum"));
    ScopedEnv cacheEnv("XDG_CACHE_HOME", cache.path().c_str());
    EXPECT_EQ(GetTempDir(), cache.file("vellum/"));
}

TEST(Folders, ARelativeTemporaryFolderIsPassedOver)
{
    // Even where the relative folder exists below the current one.
    test::TempFolder app, current;
    fs::create_directory(current.file("relative"));
    const fs::path saved = fs::current_path();
    // With the current folder switched, "relative" resolves to an existing folder, which must
    // still be refused.
    fs::current_path(current.path());
    ScopedEnv appEnv("VELLUM_APP_DIR", app.path().c_str());
    ScopedEnv env("TMPDIR", "relative");
    EXPECT_EQ(GetTempDir(), app.file("Temp/"));
    // Restores the current folder for later tests; a failed EXPECT above does not skip this.
    fs::current_path(saved);
}

TEST(Folders, SpecialFoldersFromSettingsEnvironmentOrDefaults)
{
    const char* kCurrent = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion";
    const char* kShell = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    // Both variables are unset so that only the defaults apply in the first loop.
    ScopedEnv cpf("CommonProgramFiles", nullptr);
    ScopedEnv drive("SystemDrive", nullptr);
    struct Case {
        SpecialFolder folder;
        const char* byDefault;
    } defaults[] = {
        {SpecialFolder::ProgramFiles, "/opt/"},
        {SpecialFolder::Windows, "/usr/"},
        {SpecialFolder::System, "/usr/lib/"},
        {SpecialFolder::CommonAppData, "/var/lib/"},
        {SpecialFolder::CommonDesktop, "/usr/share/applications/"},
        {SpecialFolder::CommonProgramFiles, "/usr/local/lib/"},
        {SpecialFolder::SystemDrive, "/"},
    };
    for (const Case& c : defaults)
        EXPECT_EQ(SpecialFolderPath(c.folder), c.byDefault) << static_cast<int>(c.folder);

    // A setting supplies ProgramFiles and CommonAppData, and a variable supplies
    // CommonProgramFiles and SystemDrive. Each result gains a trailing separator when it lacks
    // one, so "C:" becomes "C:/".
    ASSERT_TRUE(WriteSetting(kCurrent, "ProgramFilesDir", "/srv/programs"));
    ASSERT_TRUE(WriteSetting(kShell, "Common AppData", "/srv/data/"));
    ASSERT_TRUE(WriteSetting(kShell, "Common Desktop", ""));  // empty counts as absent
    ScopedEnv cpfSet("CommonProgramFiles", "/srv/common");
    ScopedEnv driveSet("SystemDrive", "C:");
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::ProgramFiles), "/srv/programs/");
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::CommonAppData), "/srv/data/");
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::CommonDesktop), "/usr/share/applications/");
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::CommonProgramFiles), "/srv/common/");
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::SystemDrive), "C:/");
    // Emptied again, which counts as absent, so later tests see the defaults.
    ASSERT_TRUE(WriteSetting(kCurrent, "ProgramFilesDir", ""));
    ASSERT_TRUE(WriteSetting(kShell, "Common AppData", ""));
}

TEST(Folders, CreateDirectoryPathMakesEveryLevel)
{
    test::TempFolder dir;
    // Each missing level is made, and a trailing separator is accepted.
    CreateDirectoryPath(dir.file("a/b/c"));
    EXPECT_TRUE(fs::is_directory(dir.file("a/b/c")));
    CreateDirectoryPath(dir.file("a/b/d/"));
    EXPECT_TRUE(fs::is_directory(dir.file("a/b/d")));

    test::WriteFile(dir.file("file"), "x");
    CreateDirectoryPath(dir.file("file/sub/x"));  // failures are left to later operations
    // A level below a regular file can't be made, and nothing appears there.
    EXPECT_FALSE(fs::exists(dir.file("file/sub")));
}

}  // namespace vellum::platform
