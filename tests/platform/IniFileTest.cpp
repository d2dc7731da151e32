/*
 * Checks ReadIniValue and WriteIniValue on files made in a temporary folder, each test building
 * its own file with WriteFile and checking it with ReadFile or a second read. Reading trims blanks
 * around keys and values, drops one pair of matching quotes, and matches section and key names in
 * any case. It returns the given default, or an empty string when none is passed, for anything not
 * found. Writing replaces or appends one line and keeps comments, blank lines and the file's own
 * line ends. It leaves the file alone when the value already stands as asked, and it refuses
 * anything a reader could not get back, with an error holding "Cannot write".
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/IniFile.h"
#include "support/TempFolder.h"

namespace vellum::platform {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

TEST(IniFile, ReadsValuesAsTheProfileRoutinesDo)
{
    TempFolder dir;
    std::string path = dir.file("p.dat");
    // A second [Product] section follows [directory], yet the cases expect "My App" for Title: the
    // first matching section is the one read, and a later duplicate does not override it.
    WriteFile(path,
              "[Product]\r\n"
              "Title=  My App \t\r\n"
              "Quoted=\"  spaced  \"\r\n"
              "Single='x'\r\n"
              "Half=\"x\r\n"
              "Inner=a \"b\" c\r\n"
              "  Padded Key  = v\r\n"
              "Empty=\r\n"
              "NoEquals\r\n"
              "[directory]\r\n"
              "Out=/srv/out\r\n"
              "[Product]\r\n"
              "Title=second section\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Product", "Title", "My App"},
        {"PRODUCT", "title", "My App"},  // names match in any case
        {"Product", "Quoted", "  spaced  "},
        {"Product", "Single", "x"},
        {"Product", "Half", "\"x"},
        {"Product", "Inner", "a \"b\" c"},
        {"Product", "Padded Key", "v"},
        {"Product", "Empty", ""},
        {"Product", "NoEquals", "<def>"},
        {"Product", "Out", "<def>"},  // other section
        {"Directory", "Out", "/srv/out"},
        {"Missing", "Title", "<def>"},
    };
    // Each read passes "<def>" as its default, so a miss can be told apart from a value that is
    // really empty, as the Empty case shows.
    for (const Case& c : cases)
        EXPECT_EQ(ReadIniValue(path, c.section, c.key, "<def>"), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(ReadIniValue(dir.file("absent.dat"), "Product", "Title"), "");
}

TEST(IniFile, ReadsAtMost2047Characters)
{
    TempFolder dir;
    std::string path = dir.file("p.dat");
    WriteFile(path, "[S]\nLong=" + std::string(3000, 'v') + "\n");
    // Of the 3000 characters stored, only the first 2047 come back; this is the same bound that
    // makes WriteIniValue refuse a 2048-character value further down.
    EXPECT_EQ(ReadIniValue(path, "S", "Long"), std::string(2047, 'v'));
}

TEST(IniFile, WritingChangesOneLineAndKeepsTheRest)
{
    TempFolder dir;
    std::string path = dir.file("p.dat");
    const std::string before =
        "; made by hand\r\n"
        "[Product]\r\n"
        "Title=Old\r\n"
        "Exe = app.exe\r\n"
        "\r\n"
        "[Directory]\r\n"
        "Out=/x\r\n";
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    } cases[] = {
        {"product", "TITLE", "New",
         "; made by hand\r\n[Product]\r\nTITLE=New\r\nExe = app.exe\r\n\r\n[Directory]\r\nOut=/x\r\n"},
        {"Product", "Version", "1.2",
         "; made by hand\r\n[Product]\r\nTitle=Old\r\nExe = app.exe\r\nVersion=1.2\r\n\r\n[Directory]\r\nOut=/x\r\n"},
        {"Directory", "Out", "", "; made by hand\r\n[Product]\r\nTitle=Old\r\nExe = app.exe\r\n\r\n[Directory]\r\nOut=\r\n"},
        {"New", "K", "v", before + "[New]\r\nK=v\r\n"},
    };
    // Each case starts again from the same file, so the changes never pile up. The first case
    // shows that a replaced line takes the key's spelling as asked, while the section heading
    // keeps its own. A new key goes after the section's last entry and before its blank line.
    for (const Case& c : cases) {
        WriteFile(path, before);
        std::string error;
        ASSERT_TRUE(WriteIniValue(path, c.section, c.key, c.value, &error)) << error;
        EXPECT_EQ(ReadFile(path), c.after) << c.section << "/" << c.key;
        // Reading back proves the written value, even an empty one, is found rather than
        // defaulted.
        EXPECT_EQ(ReadIniValue(path, c.section, c.key, "<def>"), c.value);
    }
}

TEST(IniFile, NewFileAndLineEndsOfTheFile)
{
    TempFolder dir;
    std::string fresh = dir.file("new.dat");
    // A missing file is created with the heading and CRLF line ends; the second write then adds to
    // that section.
    ASSERT_TRUE(WriteIniValue(fresh, "Product", "Title", "T"));
    ASSERT_TRUE(WriteIniValue(fresh, "Product", "Exe", "e"));
    EXPECT_EQ(ReadFile(fresh), "[Product]\r\nTitle=T\r\nExe=e\r\n");

    std::string unix = dir.file("unix.dat");
    WriteFile(unix, "[A]\nx=1");  // no line end at the end
    // A file with LF ends gets an LF line, and the missing last line end is added before the new
    // entry.
    ASSERT_TRUE(WriteIniValue(unix, "A", "y", "2"));
    EXPECT_EQ(ReadFile(unix), "[A]\nx=1\ny=2\n");
}

// Every write replaces the file by a new one, so the inode shows whether it was written at all.
TEST(IniFile, AValueWrittenAsItStandsLeavesTheFileAlone)
{
    TempFolder dir;
    const std::string path = dir.file("p.dat");
    WriteFile(path, "[A]\r\nx=1\r\n[B]\r\nx=\"2\"\r\n");
    // If stat fails, the test fails instead of comparing a zeroed inode.
    auto inode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st.st_ino;
    };
    const auto before = inode();
    ASSERT_TRUE(WriteIniValue(path, "A", "x", "1"));
    // The quoted value is given with its quotes, so it matches the stored text exactly.
    ASSERT_TRUE(WriteIniValue(path, "b", "x", "\"2\""));  // sections match without regard to case
    EXPECT_EQ(inode(), before);

    // Anything else is written: a changed value, a new key, the same value stored differently.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"A", "x", "3", "[A]\r\nx=3\r\n[B]\r\nx=\"2\"\r\n"},
        {"A", "y", "3", "[A]\r\nx=3\r\ny=3\r\n[B]\r\nx=\"2\"\r\n"},
        {"B", "x", "2", "[A]\r\nx=3\r\ny=3\r\n[B]\r\nx=2\r\n"},
    };
    // The B case writes 2 where x="2" already reads as 2: the stored text differs, so the file is
    // still replaced.
    for (const Case& c : cases) {
        const auto old = inode();
        ASSERT_TRUE(WriteIniValue(path, c.section, c.key, c.value)) << c.key << "=" << c.value;
        EXPECT_NE(inode(), old) << c.key << "=" << c.value;
        EXPECT_EQ(ReadFile(path), c.after);
    }
}

TEST(IniFile, RefusesWhatItCannotStoreAndLeavesTheFile)
{
    TempFolder dir;
    std::string path = dir.file("p.dat");
    WriteFile(path, "[A]\r\nx=1\r\n");
    struct Case {
        const char* section;
        const char* key;
        std::string value;
    } cases[] = {
        {"A", "", "v"},          {"A", "a=b", "v"}, {"A]", "k", "v"}, {"A", "k", "two\nlines"},
        {"A", "[k", "v"},        // would read as no entry at all
        {"A", " [k]", "v"},      // would read as a section heading
        {"A", "k", std::string(2048, 'v')},  // a reader would get only 2047 characters of it
    };
    // Every refusal must name the cause; the file is checked once after all cases to show that
    // none of them touched it.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(WriteIniValue(path, c.section, c.key, c.value, &error)) << c.key;
        EXPECT_NE(error.find("Cannot write"), std::string::npos);
    }
    EXPECT_EQ(ReadFile(path), "[A]\r\nx=1\r\n");
}

TEST(IniFile, TheLongestValueComesBackWhole)
{
    TempFolder dir;
    const std::string path = dir.file("p.dat");
    // With its quotes the value is 2047 characters, the most a reader gets back, and the reader
    // strips the quotes to return 2045.
    const std::string value = "'" + std::string(2045, 'v') + "'";
    ASSERT_TRUE(WriteIniValue(path, "A", "k", value));
    EXPECT_EQ(ReadIniValue(path, "A", "k"), std::string(2045, 'v'));  // the quotes are dropped
}

TEST(IniFile, ReportsAFileThatCannotBeWritten)
{
    TempFolder dir;
    WriteFile(dir.file("plain"), "not a folder");
    std::string error;
    // A path under a regular file cannot be made, and the error names the file.
    EXPECT_FALSE(WriteIniValue(dir.file("plain") + "/p.dat", "A", "k", "v", &error));
    EXPECT_NE(error.find("p.dat"), std::string::npos) << error;
    // A folder given as the file path must also fail.
    EXPECT_FALSE(WriteIniValue(dir.path().string(), "A", "k", "v", &error));  // a folder
}

}  // namespace vellum::platform
