// The version record of the product's folder: its text, what it makes of each installation, and
// how the check holds an offered version against it.
#include <gtest/gtest.h>

#include <filesystem>

#include "EngineFixture.h"
#include "utils/Utils.h"
#include "engine/VersionRecord.h"
#include "platform/Folders.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

TEST(VersionRecord, TextReadsBackAndUnknownLinesAreIgnored)
{
    // The fields are, in order, installedVersion, installedDate, highestVersion and highestDate.
    const VersionRecord record{"1.02", "2026-11-01 10:00:00", "1.03", ""};
    const std::string text = VersionRecordText(record);
    // Empty fields still get a line, as highest-date does. An unset key serial gets no line.
    EXPECT_EQ(text, "installed-version=1.02\ninstalled-date=2026-11-01 10:00:00\nhighest-version=1.03\n"
                    "highest-date=\n");
    // The parser accepts CRLF endings and skips comment lines, unknown keys and lines without '='.
    const VersionRecord back = ParseVersionRecord("# kept by hand\r\n" + text + "other=x\nno equals sign\n");
    EXPECT_EQ(back.installedVersion, "1.02");
    EXPECT_EQ(back.installedDate, "2026-11-01 10:00:00");
    EXPECT_EQ(back.highestVersion, "1.03");
    EXPECT_EQ(back.highestDate, "");
    // The extension is replaced by .ver, or .ver is added when the name has no extension.
    EXPECT_EQ(VersionRecordFileName("update_01.inf"), "update_01.ver");
    EXPECT_EQ(VersionRecordFileName("noext"), "noext.ver");
}

TEST(VersionRecord, TheHighestVersionOfEachKindIsKept)
{
    struct Case {
        VersionRecord before;
        const char* number;
        const char* date;
        VersionRecord after;
    };
    // RecordInstalled always sets the installed pair to the given number and date. The highest
    // pair rises only for a newer number. In the last case the highest number becomes 1.02, but an
    // empty date leaves the highest date at 2026-01-01.
    const Case cases[] = {
        {{}, "1.01", "2026-01-01", {"1.01", "2026-01-01", "1.01", "2026-01-01"}},
        {{"1.01", "2026-01-01", "1.01", "2026-01-01"}, "1.10", "2026-02-01", {"1.10", "2026-02-01", "1.10", "2026-02-01"}},
        // An older version installed by other means: the highest stays.
        {{"1.10", "2026-02-01", "1.10", "2026-02-01"}, "1.02", "2026-01-15", {"1.02", "2026-01-15", "1.10", "2026-02-01"}},
        // A version number only: the date says nothing.
        {{"1.01", "2026-01-01", "1.01", "2026-01-01"}, "1.02", "", {"1.02", "", "1.02", "2026-01-01"}},
    };
    for (const Case& c : cases) {
        const VersionRecord after = RecordInstalled(c.before, c.number, c.date);
        // Comparing the texts compares every field at once, key serial included.
        EXPECT_EQ(VersionRecordText(after), VersionRecordText(c.after)) << c.number;
    }
}

// The key serial only grows: an install keeps it, a lower or unreadable one gives way to the seen one.
TEST(VersionRecord, TheHighestKeySerialIsKeptAndOnlyRaised)
{
    VersionRecord record = ParseVersionRecord("installed-version=1.02\nhighest-key-serial=4\n");
    EXPECT_EQ(KeySerialOf(record), 4u);
    // Recording an install carries the key serial over unchanged.
    EXPECT_EQ(VersionRecordText(RecordInstalled(record, "1.03", "")),
              "installed-version=1.03\ninstalled-date=\nhighest-version=1.03\nhighest-date=\nhighest-key-serial=4\n");
    const struct {
        const char* recorded;
        std::uint64_t seen;
        const char* after;
    } cases[] = {
        {"", 0, ""}, {"", 3, "3"}, {"4", 3, "4"}, {"4", 4, "4"}, {"4", 5, "5"}, {"x", 2, "2"}, {"-1", 0, "-1"},
    };
    for (const auto& c : cases) {
        record.highestKeySerial = c.recorded;
        RaiseKeySerial(record, c.seen);
        EXPECT_EQ(record.highestKeySerial, c.after) << c.recorded << " " << c.seen;
    }
    // Signs, letters, a trailing space and 2^64, one past the largest 64-bit value, all read as no
    // serial.
    for (const char* bad : {"x", "-1", "4 ", "18446744073709551616"}) {
        record.highestKeySerial = bad;
        EXPECT_EQ(KeySerialOf(record), std::nullopt) << bad;
    }
}

TEST(VersionRecord, ReadsAPlainFileOnly)
{
    TempFolder folder;
    VersionRecord record;
    std::string error;
    // An absent file is Missing, not Unreadable.
    EXPECT_EQ(ReadVersionRecord(folder.file("none.ver"), record, error), RecordState::Missing);
    WriteFile(folder.file("a.ver"), "highest-version=1.02\n");
    EXPECT_EQ(ReadVersionRecord(folder.file("a.ver"), record, error), RecordState::Read);
    EXPECT_EQ(record.highestVersion, "1.02");
    WriteFile(folder.file("big.ver"), std::string(5000, 'x'));
    // 5000 bytes is rejected as too large.
    EXPECT_EQ(ReadVersionRecord(folder.file("big.ver"), record, error), RecordState::Unreadable);
    fs::create_symlink(folder.file("a.ver"), folder.file("link.ver"));
    // A symbolic link is rejected even though it points to a readable record.
    EXPECT_EQ(ReadVersionRecord(folder.file("link.ver"), record, error), RecordState::Unreadable);
    fs::create_directory(folder.file("dir.ver"));
    EXPECT_EQ(ReadVersionRecord(folder.file("dir.ver"), record, error), RecordState::Unreadable);
}

// ---- The check against the record ---------------------------------------------------------------

class VersionRecordCheckTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The program's own version decides which cases below fetch.
        UseFileProtocol();  // the program's own version is 1.01.00
        app = platform::AppDir();
        tmp = GetTempDir();
        engine->SetShowMessages(0);
        engine->SetWarnOnRestart(false);
    }
    // Both folders are joined to file names by plain concatenation.
    std::string app, tmp;
};

TEST_F(VersionRecordCheckTest, AnOfferedVersionMustBeNewerThanTheHighestEverInstalled)
{
    struct Case {
        const char* offered;
        const char* installed;  // in the record
        const char* highest;
        bool fetched;
        const char* logLine;  // a line the log holds
    };
    // With no record, or with an offer above the highest, the files are fetched. An offer below
    // the highest is refused. An offer equal to the installed version is reported as installed.
    // The last case is measured against the highest, 1.04.00, and not against the installed
    // 1.02.00.
    const Case cases[] = {
        {"1.02.00", nullptr, nullptr, true, "Download of installation files completed successfully"},
        {"1.04.00", "1.03.00", "1.03.00", true, "Download of installation files completed successfully"},
        {"1.02.00", "1.03.00", "1.03.00", false,
         "Update refused. Version 1.02.00 is not newer than version 1.03.00, the highest installed in "},
        {"1.03.00", "1.03.00", "1.03.00", false, "Version 1.03.00 is installed in "},
        // Rolled back by other means: still nothing below the highest.
        {"1.03.00", "1.02.00", "1.04.00", false,
         "Update refused. Version 1.03.00 is not newer than version 1.04.00, the highest installed in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered + std::string(" over ") + (c.highest ? c.highest : "no record"));
        // Tearing down and setting up again gives each case a new engine and new folders.
        TearDown();
        SetUp();
        if (c.installed)
            WriteFile(app + "update_01.ver", VersionRecordText({c.installed, "", c.highest, ""}));
        WriteServer(c.offered, {{"a.bin", "new a"}});
        engine->CheckForUpdate(false);
        EXPECT_EQ(fs::exists(tmp + "a.bin"), c.fetched);
        EXPECT_NE(ReadFile(app + "vl.log").find(c.logLine), std::string::npos) << ReadFile(app + "vl.log");
        // A fetched case ends NotInstalled. An offer equal to the installed version ends NoUpdate.
        // Every other case, including the one below the highest, ends Refused.
        EXPECT_EQ(Job().LastCheck().outcome,
                  c.fetched ? UpdateJob::CheckOutcome::NotInstalled
                  : c.installed && std::string(c.offered) == c.installed ? UpdateJob::CheckOutcome::NoUpdate
                                                                          : UpdateJob::CheckOutcome::Refused);
    }
}

TEST_F(VersionRecordCheckTest, TheNewRecordIsPutInPlaceWithTheUpdatesFiles)
{
    struct Case {
        TvlUpgradeMethod method;
        Lines files;  // the lines of the information file before the record's pair
    };
    const std::string tmpDir = GetTempDir();
    // Self-upgrade lists each temporary copy with its place in the application folder; an external
    // setup lists only the temporary copy.
    const Case cases[] = {
        {TvlUpgradeMethod::umSelfUpgrade, {tmpDir + "a.bin", platform::AppDir() + "a.bin"}},
        {TvlUpgradeMethod::umUseExternalSetup, {tmpDir + "a.bin"}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // The folder's record holds a highest version, 1.01.50, above the installed one. The
        // offered 1.02.00 is above both.
        WriteFile(app + "update_01.ver", VersionRecordText({"1.01.00", "", "1.01.50", "2006-01-01 00:00:00"}));
        WriteServer("1.02.00", {{"a.bin", "new a"}}, c.method, true,
                    [](TvlServer& server) { server.ExeFile = "a.bin"; });
        engine->CheckForUpdate(false);
        // The information file holds the version and date, then the update's files, then the new
        // record's temporary path and its place in the application folder.
        Lines expected = {"1.02.00", "2006-11-01 10:00:00"};
        expected.insert(expected.end(), c.files.begin(), c.files.end());
        expected.push_back(tmp + "update_01.vli.ver");
        expected.push_back(app + "update_01.ver");
        EXPECT_EQ(FileLines(InfoPath()), expected);
        // Both pairs of the new record take 1.02.00, since it is above the earlier highest,
        // 1.01.50.
        EXPECT_EQ(ReadFile(tmp + "update_01.vli.ver"),
                  VersionRecordText({"1.02.00", "2006-11-01 10:00:00", "1.02.00", "2006-11-01 10:00:00"}));
        // The record of the folder itself changes only when the updater puts the new one in place.
        EXPECT_EQ(ParseVersionRecord(ReadFile(app + "update_01.ver")).installedVersion, "1.01.00");
    }
}

}  // namespace
}  // namespace vellum::test
