// The installation information file: written by the engine, marked completed by the updater,
// read back by both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "updater/InstallInfo.h"

namespace vellum::updater {
namespace {

using Lines = std::vector<std::string>;

// The server file's last extension is replaced by vli, or vli is appended when there is none, so
// a.b.c gives a.b.vli. A dot in a folder name before the last slash does not count as an
// extension, as dir.d/file shows.
TEST(InstallInfo, NamedAfterTheServerInformationFile)
{
    for (auto [urlFile, info] : {std::pair{"update_01.inf", "update_01.vli"}, {"a.b.c", "a.b.vli"},
                                 {"noext", "noext.vli"}, {"dir.d/file", "dir.d/file.vli"}})
        EXPECT_EQ(InstallInfoFileName(urlFile), info) << urlFile;
}

TEST(InstallInfo, TextEndsEveryLineWithCrLf)
{
    // The version number, the date and then each path each become one line closed by CR LF; with
    // no paths the text is just the two header lines.
    EXPECT_EQ(InstallInfoText("1.02.00", "2006-11-01 10:00:00", {"/t/a", "/d/a"}),
              "1.02.00\r\n2006-11-01 10:00:00\r\n/t/a\r\n/d/a\r\n");
    EXPECT_EQ(InstallInfoText("1", "d", {}), "1\r\nd\r\n");
}

TEST(InstallInfo, TextRefusesALineBreakInAnyField)
{
    // Each row pairs the fields with whether InstallInfoText returns a value. A CR or LF anywhere
    // makes it return none, even a lone trailing CR, since an embedded break would add lines that
    // a reader takes as further paths.
    struct Case {
        const char* number;
        const char* date;
        std::vector<std::string> paths;
        bool written;
    };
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

// What the engine writes, the updater marks and either reads back: the version, the lines after
// it and whether the installation completed.
TEST(InstallInfo, WrittenMarkedAndReadBack)
{
    struct Case {
        const char* name;
        std::string text;
        bool mark;
        std::string number, date;
        Lines lines;
        bool completed;
    } cases[] = {
        {"written", *InstallInfoText("1.02", "2026-11-01", {"/t/a", "/d/a"}), false, "1.02", "2026-11-01",
         {"/t/a", "/d/a"}, false},
        {"marked", *InstallInfoText("1.02", "2026-11-01", {"/t/a", "/d/a"}), true, "1.02", "2026-11-01",
         {"/t/a", "/d/a", "Completed"}, true},
        {"LF only, no final line end", "1.03\n\n/t/setup.sh", true, "1.03", "", {"/t/setup.sh", "Completed"}, true},
        {"date only", "\r\n2026-11-01\r\n", false, "", "2026-11-01", {}, false},
        {"empty", "", false, "", "", {}, false},
        {"marked by hand", "1\r\nd\r\nCompleted\r\n", false, "1", "d", {"Completed"}, true},
        {"not the marker", "1\r\nd\r\ncompleted\r\n Completed\r\n", false, "1", "d", {"completed", " Completed"},
         false},
    };
    // Each case writes its text to a fresh folder, appends the marker if asked and reads the file
    // back. The LF-only row shows that bare LF and a missing final line end are read, and that
    // marking still adds Completed as a line of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        const std::string path = dir.file("update_01.vli");
        test::WriteFile(path, c.text);
        std::string error;
        if (c.mark) {
            ASSERT_TRUE(AppendCompleted(path, error)) << error;
        }
        InstallInfo info;
        ASSERT_TRUE(ReadInstallInfo(path, info, error)) << error;
        EXPECT_EQ(info.versionNumber, c.number);
        EXPECT_EQ(info.versionDate, c.date);
        EXPECT_EQ(info.lines, c.lines);
        // A line equal to Completed counts even when written by hand, while completed or a leading
        // space does not.
        EXPECT_EQ(HasCompleted(info.lines), c.completed);
    }
}

TEST(InstallInfo, WhatCannotBeReadIsAnError)
{
    test::TempFolder dir;
    InstallInfo info;
    std::string error;
    EXPECT_FALSE(ReadInstallInfo(dir.file("missing.vli"), info, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    // A folder exists but is not a readable file, so it must fail with a message just as a missing
    // file does.
    EXPECT_FALSE(ReadInstallInfo(dir.path().string(), info, error));  // a folder
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vellum::updater
