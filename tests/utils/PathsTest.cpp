/*
 * Tests the path text helpers and ResolveTargetDir, which maps each TvlTargetDir to a folder. The
 * first target test removes the two environment variables so the built-in folders apply; the
 * second writes a setting and sets both variables and checks that the results follow them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "utils/UtilsPaths.h"
#include "platform/Settings.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace vellum {

using test::ScopedEnv;

TEST(Paths, TextHelpers)
{
    // StripLeadingSlash removes one leading slash or backslash ("//x" becomes "/x");
    // IsAbsolutePath is true only for a leading '/', so "\\x" is not absolute.
    struct Case {
        const char* in;
        const char* stripped;
        bool absolute;
    } cases[] = {
        {"", "", false}, {"/x", "x", true}, {"\\x", "x", false}, {"//x", "/x", true}, {"x/", "x/", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripLeadingSlash(c.in), c.stripped) << c.in;
        EXPECT_EQ(IsAbsolutePath(c.in), c.absolute) << c.in;
    }
}

TEST(Paths, EveryTargetDirResolvesToAnAbsoluteFolder)
{
    // Unset, so the results below are the fallback folders, not the caller's environment.
    ScopedEnv cpf("CommonProgramFiles", nullptr);
    ScopedEnv drive("SystemDrive", nullptr);
    const std::string app = platform::AppDir();
    struct Case {
        TvlTargetDir dir;
        std::string folder;
    } cases[] = {
        {TvlTargetDir::tdApp, app},
        {TvlTargetDir::tdProgramFiles, "/opt/"},
        {TvlTargetDir::tdWindows, "/usr/"},
        {TvlTargetDir::tdSystem, "/usr/lib/"},
        {TvlTargetDir::tdCommonAppData, "/var/lib/"},
        {TvlTargetDir::tdCommonDesktop, "/usr/share/applications/"},
        {TvlTargetDir::tdCommonProgramFiles, "/usr/local/lib/"},
        {TvlTargetDir::tdTempDir, platform::GetTempDir()},
        {TvlTargetDir::tdSystemDrive, "/"},
        {static_cast<TvlTargetDir>(42), app},
    };
    for (const Case& c : cases) {
        std::string folder = ResolveTargetDir(c.dir);
        EXPECT_EQ(folder, c.folder) << static_cast<int>(c.dir);
        // Every target, the fallback included, must give an absolute folder.
        EXPECT_TRUE(IsAbsolutePath(folder)) << folder;
    }
}

TEST(Paths, TargetDirsFollowSettingsAndEnvironment)
{
    // The setting's value "/srv/p" comes back with a trailing slash, as "/srv/p/".
    ASSERT_TRUE(platform::WriteSetting("\\Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", "/srv/p"));
    ScopedEnv cpf("CommonProgramFiles", "/srv/common");
    ScopedEnv drive("SystemDrive", "C:");
    EXPECT_EQ(ResolveTargetDir(TvlTargetDir::tdProgramFiles), "/srv/p/");
    EXPECT_EQ(ResolveTargetDir(TvlTargetDir::tdCommonProgramFiles), "/srv/common/");
    // A Windows drive is no folder here: the installer must refuse it.
    EXPECT_EQ(ResolveTargetDir(TvlTargetDir::tdSystemDrive), "C:/");
    EXPECT_FALSE(IsAbsolutePath(ResolveTargetDir(TvlTargetDir::tdSystemDrive)));
}

}  // namespace vellum
