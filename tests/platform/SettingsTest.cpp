/*
 * Tests for a settings store that reads and writes values by registry-style key and name and keeps
 * them in one ini file below the config folder. The tests check that values come back exactly as
 * written, that a value which would not read back whole is refused and the old value kept, that
 * several values are stored all together or not at all, how keys and names are matched, that a
 * failed write is reported, and that writers in two processes do not lose each other's values.
 * Every test uses the same store, so each one writes what it reads back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Folders.h"
#include "platform/Settings.h"
#include "support/TempFolder.h"

namespace vellum::platform {

namespace {
constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tamsquill\\Vellum";
}

TEST(Settings, LivesInTheConfigFolder)
{
    // The store is registry.ini in a vellum folder below the config folder of the test sandbox.
    EXPECT_EQ(SettingsFilePath(), (test::SandboxFolder() / "config" / "vellum" / "registry.ini").string());
}

TEST(Settings, ValuesComeBackAsWritten)
{
    // Empty, padded, quoted, backslashed, multi-line and '=' values must all come back byte for
    // byte, so quoting and escaping have to undo exactly.
    const char* values[] = {"1", "", "  padded  ", "\"quoted\"", "C:\\Program Files\\x", "two\r\nlines", "a=b"};
    for (const char* value : values) {
        std::string error;
        ASSERT_TRUE(WriteSetting(kKey, "Value", value, &error)) << error;
        EXPECT_EQ(ReadSetting(kKey, "Value"), value);
    }
}

// A value is stored quoted, with "\\", CR and LF as two characters each, in a line of which a
// reader takes 2047 characters: what would not come back whole is refused.
TEST(Settings, WhatWouldNotReadBackIsRefusedAndTheOldValueKept)
{
    // 2045 characters plus the two quotes make 2047, the longest value that reads back whole; the
    // 2046-character case below is one over.
    const std::string longest(2045, 'x');
    ASSERT_TRUE(WriteSetting(kKey, "Value", longest));
    EXPECT_EQ(ReadSetting(kKey, "Value"), longest);
    // 1020 backslashes stored as 2040 characters, CR and LF as 2 each, and the quote as 1 give
    // 2040 + 4 + 1 = 2045.
    const std::string escaped = std::string(1020, '\\') + "\r\n" + "\"";  // 2045 characters as stored, quotes aside
    ASSERT_TRUE(WriteSetting(kKey, "Value", escaped));
    EXPECT_EQ(ReadSetting(kKey, "Value"), escaped);

    struct Case {
        const char* name;
        std::string value;
    };
    // In order: 2046 + 2 quotes = 2048; 1023 backslashes stored as 2046 + 2 = 2048; far too long;
    // and two names that begin like an ini section header.
    const Case cases[] = {
        {"Value", std::string(2046, 'x')},
        {"Value", std::string(1023, '\\')},
        {"Value", std::string(3000, 'x') + "\r\n"},
        {"[Value", "v"},
        {"[Value]", "v"},
    };
    for (const Case& c : cases) {
        // Resetting to "kept" before every case shows that each refused write leaves the earlier
        // value in place.
        ASSERT_TRUE(WriteSetting(kKey, "Value", "kept"));
        std::string error;
        EXPECT_FALSE(WriteSetting(kKey, c.name, c.value, &error)) << c.name << " " << c.value.size();
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(ReadSetting(kKey, "Value"), "kept");
    }
}

TEST(Settings, SeveralValuesAreStoredTogetherOrNotAtAll)
{
    std::string error;
    ASSERT_TRUE(WriteSettings(kKey, {{"First", "1"}, {"Second", "two\r\nlines"}}, &error)) << error;
    EXPECT_EQ(ReadSetting(kKey, "First"), "1");
    EXPECT_EQ(ReadSetting(kKey, "Second"), "two\r\nlines");

    // "changed" alone would be accepted; the 2046-character second value makes the whole write
    // fail.
    EXPECT_FALSE(WriteSettings(kKey, {{"First", "changed"}, {"Second", std::string(2046, 'x')}}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadSetting(kKey, "First"), "1") << "nothing of a refused write is stored";
    EXPECT_EQ(ReadSetting(kKey, "Second"), "two\r\nlines");
}

TEST(Settings, KeysAndNamesMatchAsInTheRegistry)
{
    // Written without the hive and with a trailing backslash; it is read below with the full key,
    // in lower case with a leading backslash, and with a doubled and a trailing separator.
    ASSERT_TRUE(WriteSetting("SOFTWARE\\Tamsquill\\Vellum\\", "InstallVersion", "1.2"));
    for (const char* key : {kKey, "\\software\\tamsquill\\vellum", "HKEY_LOCAL_MACHINE\\\\SOFTWARE\\Tamsquill\\Vellum\\"})
        EXPECT_EQ(ReadSetting(key, "installversion"), "1.2") << key;
    // Another hive is a different key, and anything that is missing reads as an empty string.
    EXPECT_EQ(ReadSetting("HKEY_CURRENT_USER\\SOFTWARE\\Tamsquill\\Vellum", "InstallVersion"), "");
    EXPECT_EQ(ReadSetting(kKey, "Missing"), "");
    EXPECT_EQ(ReadSetting("SOFTWARE\\Nobody", "InstallVersion"), "");
}

TEST(Settings, AFailedWriteIsReported)
{
    test::TempFolder dir;
    test::WriteFile(dir.file("file"), "x");
    std::string saved = std::getenv("XDG_CONFIG_HOME");
    ::setenv("XDG_CONFIG_HOME", dir.file("file").c_str(), 1);  // the store's folder cannot exist
    std::string error;
    // The config folder is a regular file, so nothing can be created below it and the write must
    // fail with a message.
    EXPECT_FALSE(WriteSetting(kKey, "Help", "1", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadSetting(kKey, "Help"), "");
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST(Settings, WritersInTwoProcessesKeepEachOthersValues)
{
    // Each process writes its own names; without one writer at a time, values get lost.
    const int perProcess = 40;
    // Both processes run the loop below at the same time, each writing 40 names of its own.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    const char* who = child == 0 ? "child" : "parent";
    for (int i = 0; i < perProcess; ++i)
        WriteSetting(kKey, std::string(who) + std::to_string(i), "v");
    // _exit ends the child without running the test framework's exit handling.
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The parent waits for the child, then expects all 80 names to be there.
    for (const char* name : {"parent", "child"})
        for (int i = 0; i < perProcess; ++i)
            EXPECT_EQ(ReadSetting(kKey, name + std::to_string(i)), "v") << name << i;
}

}  // namespace vellum::platform
