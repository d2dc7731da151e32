// End-to-end: the test host (a real program built on TtqVellum) checks, fetches and hands over to
// the real updater, which replaces the files and starts the host again; the second run reads the
// completion back. Servers are the real ones of the test fixtures, on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "EngineFixture.h"
#include "engine/EngineRegistry.h"
#include "engine/InstallPlan.h"
#include "engine/Utils.h"
#include "model/Scramble.h"
#include "model/TvlServer.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/Settings.h"
#include "support/TempFolder.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The registry key the Registry helper reads is built from this title and the URL file name.
constexpr const char* kTitleKey = "Vellum Test Host";

class SelfUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trailing slash matters because every path below is built by plain concatenation.
        appDir = install.path().string() + "/";
        host = appDir + "host";
        fs::copy_file(VELLUM_TEST_HOST, host);
        record = records.file("record.txt");
        tmp = GetTempDir();
        // Clearing the temporary folder and the settings file means the later checks for leftovers
        // and registry values see only this test's run.
        fs::remove_all(tmp);
        fs::remove(platform::SettingsFilePath());
        ::setenv("VELLUM_APP_DIR", appDir.c_str(), 1);
        ::setenv("VLHOST_RECORD", record.c_str(), 1);
        ::setenv("VLHOST_VERSION", "1.01.00", 1);
        // These variables are cleared because the host reads them and the run the updater starts
        // inherits them; values left over would change its behaviour.
        for (const char* name : {"VLHOST_ANSWERS", "VLHOST_CANCEL", "VLHOST_USER", "VLHOST_PASSWORD", "VLHOST_PORT"})
            ::unsetenv(name);
    }
    void TearDown() override
    {
        ::setenv("VELLUM_APP_DIR", (SandboxFolder() / "app").c_str(), 1);
        ::setenv("PATH", savedPath.c_str(), 1);
    }

    // The server information of an update to 1.02.00 with two files for the application folder.
    void MakeServer(TvlServer& server, const std::string& protocol, const std::string& filePath, int port)
    {
        server.Protocol = protocol;
        server.FilePath = filePath;
        server.Port = port;
        server.VersionNumber = "1.02.00";
        server.VersionDate = "2006-11-01 10:00:00";
        server.UpgradeMsg = "Two new files.";
        for (const char* name : {"one.dat", "lib/two.dat"}) {
            auto& file = server.ServerFiles.Add();
            file.FileName = name;
            // The sizes announced here match Content, the bytes the tests place on the server.
            file.FileSize = static_cast<std::int32_t>(Content(name).size());
        }
    }
    static std::string Content(const std::string& name) { return "new " + name + std::string(30000, '.'); }

    void Environment(const std::string& protocol, const std::string& path, int port)
    {
        ::setenv("VLHOST_PROTOCOL", protocol.c_str(), 1);
        ::setenv("VLHOST_PATH", path.c_str(), 1);
        // A port of 0 leaves VLHOST_PORT unset, since SetUp cleared it, and the host then sets no
        // port.
        if (port)
            ::setenv("VLHOST_PORT", std::to_string(port).c_str(), 1);
    }

    // Runs the first host and, when `relaunch` is expected, waits until the second run has ended.
    void RunHost(bool relaunch)
    {
        // An empty result means the host could not be run. Otherwise it must exit with 0.
        auto rc = platform::RunAndWait({host});
        ASSERT_TRUE(rc.has_value());
        ASSERT_EQ(*rc, 0);
        if (!relaunch)
            return;
        // The wait polls up to 300 times at 50 ms, about 15 s, for the line the second run records
        // just before it returns.
        for (int i = 0; i < 300 && !Has("exit: 2"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(Has("exit: 2")) << ReadFile(record);
    }

    bool Has(const std::string& line) const
    {
        const Lines lines = FileLines(record);
        // Only a whole record line counts as a match.
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    Lines RunLog(int run) const
    {
        Lines lines = FileLines(records.file("run" + std::to_string(run) + ".log"));
        // When the log starts with the check-start header, its first three lines are dropped, so
        // the comparison begins at the server information.
        if (lines.size() >= 3 && lines[0].rfind("Update check started at: ", 0) == 0)
            lines.erase(lines.begin(), lines.begin() + 3);
        return lines;
    }
    std::string Registry(const char* name) const
    {
        return platform::ReadSetting(EngineRegistryKey(kTitleKey, "update_01.inf"), name);
    }

    // The log of a self upgrade that was handed over, from the server information on.
    Lines HandOverLog(const std::string& sourceBase) const
    {
        // Each file is downloaded to the temporary folder under its own relative path, keeping the
        // "lib/" subfolder.
        return {"Update file downloaded successfully: update_01.inf",
                "New version found.",
                "Downloading: " + sourceBase + "one.dat to " + tmp + "one.dat",
                "Downloading: " + sourceBase + "lib/two.dat to " + tmp + "lib/two.dat",
                "Download of installation files completed successfully",
                "Creating installation information file: " + tmp + "update_01.vli",
                "Installation information file created successfully.",
                "Launching updater.",
                "Closing application."};
    }

    void ExpectInstalledAndRecorded()
    {
        EXPECT_EQ(ReadFile(appDir + "one.dat"), Content("one.dat"));
        EXPECT_EQ(ReadFile(appDir + "lib/two.dat"), Content("lib/two.dat"));
        EXPECT_TRUE(Has("completed-read: yes"));
        EXPECT_TRUE(Has("version-at-exit: 1.02.00")) << ReadFile(record);
        // The install values are the host's own version and date, while the checked values come
        // from the server information.
        EXPECT_EQ(Registry("InstallVersion"), "1.01.00");
        EXPECT_EQ(Registry("InstallDate"), "2006-10-01 21:08:42");
        EXPECT_EQ(Registry("CheckedVersion"), "1.02.00");
        EXPECT_EQ(Registry("CheckedDate"), "2006-11-01 10:00:00");
        // The second run's start-up tick removed the leftovers and began a fresh log.
        EXPECT_FALSE(fs::exists(tmp + "update_01.vli"));
        EXPECT_FALSE(fs::exists(tmp + "updater.exe"));
        EXPECT_FALSE(fs::exists(tmp + "one.dat"));
        // After the three header lines are dropped, the second run's log is empty.
        EXPECT_TRUE(RunLog(2).empty());
    }

    TempFolder install;
    TempFolder records;
    TempFolder served;
    std::string appDir, host, record, tmp;
    std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
};

TEST_F(SelfUpdateTest, OverTheFileProtocol)
{
    const std::string folder = served.path().string() + "/";
    TvlServer server;
    // The server information and the two files live in the served folder, with the files under
    // "files/".
    MakeServer(server, "file:", folder + "files/", 0);
    server.SaveToFile(folder + "update_01.inf");
    for (const char* name : {"one.dat", "lib/two.dat"}) {
        fs::create_directories(fs::path(folder + "files/" + name).parent_path());
        WriteFile(folder + "files/" + name, Content(name));
    }
    Environment("file", folder, 0);
    ::setenv("VLHOST_ANSWERS", "Yes,Ok", 1);

    RunHost(true);
    EXPECT_EQ(RunLog(1), HandOverLog(folder + "files/"));
    ExpectInstalledAndRecorded();
    // The host replaces line breaks in a question with "|" before recording it.
    EXPECT_TRUE(Has("ask: Vellum / A newer version of this software was released.|Two new files.|"
                    "Do you want to update your version with the latest one?"))
        << ReadFile(record);
}

}  // namespace
}  // namespace vellum::test
