/*
 * Tests three install-plan helpers: whether a relative path stays below its folder, how control
 * characters are found and shown on one line, and how the updater's argument list is built.
 */
#include <gtest/gtest.h>

#include "engine/InstallPlan.h"

namespace vellum {
namespace {

TEST(InstallPlanTest, ContainedPathsStayBelowTheirFolder)
{
    struct Case {
        const char* path;
        bool contained;
    };
    // Both "/" and "\" separate parts; ".." as a whole part escapes even at the end ("x/.."),
    // while "a..b" is an ordinary name; a leading separator is absolute, and an empty path counts
    // as contained.
    const Case cases[] = {
        {"app.bin", true},       {"sub/x.dat", true},     {"sub\\x.dat", true},   {"", true},
        {"a..b/c", true},        {"..", false},           {"../x", false},        {"sub/../../x", false},
        {"sub\\..\\..\\x", false}, {"/etc/passwd", false}, {"\\abs", false},       {"x/..", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsContainedPath(c.path), c.contained) << c.path;
}

TEST(InstallPlanTest, ControlCharactersAreFoundAndShownOnOneLine)
{
    struct Case {
        std::string text;
        bool control;
        const char* shown;
    };
    // Bytes below 32 and 127 count as control characters and are shown as "\x" with two upper-case
    // hex digits; UTF-8 bytes above 127 pass unchanged.
    const Case cases[] = {
        {"sub/file.exe", false, "sub/file.exe"},
        {"", false, ""},
        {"caf\xc3\xa9 ~", false, "caf\xc3\xa9 ~"},  // bytes above 127 are not control characters
        {"a\r\nb", true, "a\\x0D\\x0Ab"},
        {std::string("a\0b", 3), true, "a\\x00b"},
        {"\x1f\x7f", true, "\\x1F\\x7F"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasControlCharacter(c.text), c.control) << c.shown;
        EXPECT_EQ(ShowControlCharacters(c.text), c.shown);
    }
}

TEST(InstallPlanTest, UpdaterArgumentsKeepBlanksInsideOneArgument)
{
    // Paths with blanks stay one element each; true and false become "1" and "0", the empty text
    // becomes "+", and "/silent" becomes "+/silent".
    const auto args = UpdaterArguments("/tmp/my dir/updater.exe", "/opt/app/my app", "/tmp/my dir/update_01.vli", "1",
                                       true, false, "", "/silent");
    const std::vector<std::string> expected = {"/tmp/my dir/updater.exe", "/opt/app/my app", "/tmp/my dir/update_01.vli",
                                               "1", "1", "0", "+", "+/silent"};
    EXPECT_EQ(args, expected);
}

}  // namespace
}  // namespace vellum
