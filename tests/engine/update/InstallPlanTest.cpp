/*
 * Table tests of the install plan helpers: URL protocol prefixes, whether a relative path stays
 * inside its folder, the name and text of the installation information file, how control
 * characters are found and shown, and the updater's argument list. Each table prints the failing
 * input with its expectation.
 */
#include <gtest/gtest.h>

#include "engine/InstallPlan.h"

namespace vellum {
namespace {

TEST(InstallPlanTest, ProtocolsOfTheManagerGainTheirSlashes)
{
    struct Case {
        const char* stored;
        const char* prefix;
        bool file;
    };
    const Case cases[] = {
        {"http:", "http://", false},   {"https:", "https://", false}, {"ftp:", "ftp://", false},
        {"file:", "file://", true},    {"http://", "http://", false}, {"file://", "file://", true},
        {"", "", false},
    };
    for (const auto& c : cases) {
        // A protocol without slashes gains "//", one that already has them is unchanged, and an
        // empty one stays empty. Only "file" counts as a file protocol.
        EXPECT_EQ(NormalizeProtocol(c.stored), c.prefix) << c.stored;
        EXPECT_EQ(IsFileProtocol(c.stored), c.file) << c.stored;
    }
}

TEST(InstallPlanTest, ContainedPathsStayBelowTheirFolder)
{
    struct Case {
        const char* path;
        bool contained;
    };
    // A ".." component is refused with either separator, even in "x/.." which ends at the folder
    // itself. Dots inside a name such as "a..b" are fine. Paths rooted with "/" or "\" are
    // refused, and an empty path counts as contained.
    const Case cases[] = {
        {"app.bin", true},       {"sub/x.dat", true},     {"sub\\x.dat", true},   {"", true},
        {"a..b/c", true},        {"..", false},           {"../x", false},        {"sub/../../x", false},
        {"sub\\..\\..\\x", false}, {"/etc/passwd", false}, {"\\abs", false},       {"x/..", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsContainedPath(c.path), c.contained) << c.path;
}

TEST(InstallPlanTest, InstallInfoFileTakesTheVliExtension)
{
    // Only the last extension of the file name is replaced, as in "a.b.c" to "a.b.vli". A name
    // without one gains ".vli", and a dot in a folder name such as "dir.d/" is not taken for an
    // extension.
    for (auto [urlFile, info] : {std::pair{"update_01.inf", "update_01.vli"}, {"a.b.c", "a.b.vli"},
                                 {"noext", "noext.vli"}, {"dir.d/file", "dir.d/file.vli"}})
        EXPECT_EQ(InstallInfoFileName(urlFile), info) << urlFile;
}

TEST(InstallPlanTest, InstallInfoTextEndsEveryLineWithCrLf)
{
    // The text is the number, then the date, then each path, every line ending in CRLF. With no
    // paths only the first two lines remain.
    EXPECT_EQ(InstallInfoText("1.02.00", "2006-11-01 10:00:00", {"/t/a", "/d/a"}),
              "1.02.00\r\n2006-11-01 10:00:00\r\n/t/a\r\n/d/a\r\n");
    EXPECT_EQ(InstallInfoText("1", "d", {}), "1\r\nd\r\n");
}

TEST(InstallPlanTest, InstallInfoTextRefusesALineBreakInAnyField)
{
    struct Case {
        const char* number;
        const char* date;
        std::vector<std::string> paths;
        bool written;
    };
    // A CR or LF in any field yields no text at all, because a break would add lines of its own.
    // For example, the path case would smuggle extra path entries into the file. Tab and DEL still
    // pass here.
    const Case cases[] = {
        {"1", "d", {"/t/a", "/d/a"}, true},
        {"1", "d", {"/t/a\tb", "/d/a\x7f"}, true},  // other control characters are refused earlier
        {"1\r\n/t/x", "d", {}, false},
        {"1", "d\n", {}, false},
        {"1", "d", {"/t/a", "/d/a\r\n/t/a\r\n/home/u/.ssh/authorized_keys"}, false},
        {"1", "d", {"/t/a\r", "/d/a"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstallInfoText(c.number, c.date, c.paths).has_value(), c.written) << c.number << c.date;
}

TEST(InstallPlanTest, ControlCharactersAreFoundAndShownOnOneLine)
{
    struct Case {
        std::string text;
        bool control;
        const char* shown;
    };
    // Bytes below 0x20 and 0x7F are shown as \x followed by two uppercase hex digits. The NUL case
    // passes its length explicitly so the byte is kept in the string.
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
    const auto args = UpdaterArguments("/tmp/my dir/updater.exe", "/opt/app/my app", "/tmp/my dir/update_01.vli", "1",
                                       true, false, "", "/silent");
    // The two booleans become "1" and "0". The last two strings are each prefixed with "+", so the
    // empty one becomes "+". Paths containing blanks stay single arguments.
    const std::vector<std::string> expected = {"/tmp/my dir/updater.exe", "/opt/app/my app", "/tmp/my dir/update_01.vli",
                                               "1", "1", "0", "+", "+/silent"};
    EXPECT_EQ(args, expected);
}

}  // namespace
}  // namespace vellum
