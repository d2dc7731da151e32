// End-to-end: the test host (a real program built on TtqVellum) checks, fetches and hands over to
// the real updater, which replaces the files and starts the host again; the second run reads the
// completion back. Servers are the real ones of the test fixtures, on 127.0.0.1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "EngineFixture.h"
#include "engine/EngineRegistry.h"
#include "engine/InstallPlan.h"
#include "utils/Utils.h"
#include "model/Scramble.h"
#include "model/TvlServer.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/SaveModelFile.h"
#include "platform/Settings.h"
#include "servers/ChildProcess.h"
#include "servers/TestServers.h"
#include "support/TempFolder.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr const char* kTitleKey = "Vellum Test Host";

class SelfUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appDir = install.path().string() + "/";
        host = appDir + "host";
        fs::copy_file(VELLUM_TEST_HOST, host, fs::copy_options::overwrite_existing);
        record = records.file("record.txt");
        fs::remove(record);
        tmp = GetTempDir();
        fs::remove_all(tmp);
        fs::remove(platform::SettingsFilePath());
        fs::remove(appDir + "update_01.ver");  // the folder's record of the installed version
        ::setenv("VELLUM_APP_DIR", appDir.c_str(), 1);
        ::setenv("VLHOST_RECORD", record.c_str(), 1);
        ::setenv("VLHOST_VERSION", "1.01.00", 1);
        for (const char* name :
             {"VLHOST_ANSWERS", "VLHOST_CANCEL", "VLHOST_USER", "VLHOST_PASSWORD", "VLHOST_PORT", "VLHOST_PRIORITY"})
            ::unsetenv(name);
    }
    void TearDown() override
    {
        ::setenv("VELLUM_APP_DIR", (SandboxFolder() / "app").c_str(), 1);
        ::setenv("PATH", savedPath.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::unsetenv("DISPLAY");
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
            file.FileSize = static_cast<std::int32_t>(Content(name).size());
        }
    }
    static std::string Content(const std::string& name) { return "new " + name + std::string(30000, '.'); }

    void Environment(const std::string& protocol, const std::string& path, int port)
    {
        ::setenv("VLHOST_PROTOCOL", protocol.c_str(), 1);
        ::setenv("VLHOST_PATH", path.c_str(), 1);
        if (port)
            ::setenv("VLHOST_PORT", std::to_string(port).c_str(), 1);
    }

    // Runs the first host (through `launcher`, a command that starts its last argument, when
    // given) and, when `relaunch` is expected, waits until the second run has ended.
    void RunHost(bool relaunch, Lines launcher = {})
    {
        launcher.push_back(host);
        auto rc = platform::RunAndWait(launcher);
        ASSERT_TRUE(rc.has_value());
        ASSERT_EQ(*rc, 0);
        if (!relaunch)
            return;
        for (int i = 0; i < 300 && !Has("exit: 2"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(Has("exit: 2")) << ReadFile(record);
        // The second run has recorded its exit; wait until its program file is free again.
        for (int i = 0; i < 500; ++i) {
            const int fd = ::open(host.c_str(), O_WRONLY);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    bool Has(const std::string& line) const
    {
        const Lines lines = FileLines(record);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    Lines RunLog(int run) const
    {
        Lines lines = FileLines(records.file("run" + std::to_string(run) + ".log"));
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
        EXPECT_EQ(Registry("InstallVersion"), "1.01.00");
        EXPECT_EQ(Registry("InstallDate"), "2006-10-01 21:08:42");
        EXPECT_EQ(Registry("CheckedVersion"), "1.02.00");
        EXPECT_EQ(Registry("CheckedDate"), "2006-11-01 10:00:00");
        // The second run's start-up tick removed the leftovers and began a fresh log.
        EXPECT_FALSE(fs::exists(tmp + "update_01.vli"));
        EXPECT_FALSE(fs::exists(tmp + "updater.exe"));
        EXPECT_FALSE(fs::exists(tmp + "one.dat"));
        EXPECT_FALSE(fs::exists(tmp + "lib")) << "the download's empty sub-folder";
        EXPECT_TRUE(RunLog(2).empty());
        // The updater put the folder's record in place with the files.
        EXPECT_EQ(ReadFile(appDir + "update_01.ver"), "installed-version=1.02.00\ninstalled-date=2006-11-01 10:00:00\n"
                                                      "highest-version=1.02.00\nhighest-date=2006-11-01 10:00:00\n");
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
    MakeServer(server, "file:", folder + "files/", 0);
    platform::SaveModelFile(folder + "update_01.inf", server);
    for (const char* name : {"one.dat", "lib/two.dat"}) {
        fs::create_directories(fs::path(folder + "files/" + name).parent_path());
        WriteFile(folder + "files/" + name, Content(name));
    }
    Environment("file", folder, 0);
    ::setenv("VLHOST_ANSWERS", "Yes,Ok", 1);

    RunHost(true);
    EXPECT_EQ(RunLog(1), HandOverLog(folder + "files/"));
    ExpectInstalledAndRecorded();
    EXPECT_TRUE(Has("ask: Vellum / A newer version of this software was released.|Two new files.|"
                    "Do you want to update your version with the latest one?"))
        << ReadFile(record);
}

// Ways to start the host at nice 5, for a host that checks at tpLow (nice 19). Without the
// privilege to raise a priority again (the second way, for a test run as root), a program
// started from the lowered thread would stay at 19 for good.
struct PriorityLauncher {
    const char* name;
    std::vector<std::string> command;
};
std::vector<PriorityLauncher> AtNiceFive()
{
    std::vector<PriorityLauncher> launchers = {{"as it is", {"/usr/bin/nice", "-n", "5"}}};
    if (::geteuid() == 0)
        launchers.push_back({"without the privilege to raise a priority",
                             {"/usr/bin/setpriv", "--inh-caps=-sys_nice", "--bounding-set=-sys_nice",
                              "/usr/bin/nice", "-n", "5"}});
    return launchers;
}

TEST_F(SelfUpdateTest, TheUpdaterAndTheRelaunchedHostRunAtTheHostsPriority)
{
    const std::string folder = served.path().string() + "/";
    TvlServer server;
    MakeServer(server, "file:", folder + "files/", 0);
    platform::SaveModelFile(folder + "update_01.inf", server);
    for (const char* name : {"one.dat", "lib/two.dat"}) {
        fs::create_directories(fs::path(folder + "files/" + name).parent_path());
        WriteFile(folder + "files/" + name, Content(name));
    }
    for (const PriorityLauncher& launcher : AtNiceFive()) {
        SCOPED_TRACE(launcher.name);
        SetUp();
        Environment("file", folder, 0);
        ::setenv("VLHOST_ANSWERS", "Yes,Ok", 1);
        ::setenv("VLHOST_PRIORITY", "low", 1);

        RunHost(true, launcher.command);
        Lines nice;
        for (const auto& line : FileLines(record))
            if (line.rfind("nice: ", 0) == 0)
                nice.push_back(line);
        EXPECT_EQ(nice, (Lines{"nice: 5", "nice: 5"})) << "first run, relaunched run";
        EXPECT_TRUE(Has("version-at-exit: 1.02.00")) << ReadFile(record);
        fs::remove(record);
        fs::remove(appDir + "one.dat");
        fs::remove_all(appDir + "lib");
        fs::remove(platform::SettingsFilePath());
    }
}

// ---- Over the internet protocols --------------------------------------------------------------

std::string StreamOf(const TvlServer& server)
{
    TempFolder folder;
    platform::SaveModelFile(folder.file("s.inf"), server);
    return ReadFile(folder.file("s.inf"));
}

class NetworkUpdateTest : public SelfUpdateTest {
protected:
    TestServers& servers = SharedServers();

    // Serves the server information as http://127.0.0.1/upd/update_01.inf and the files below
    // /upd/files/; the host looks there.
    void PublishHttp(TvlServer& server)
    {
        servers.PutFile("upd/update_01.inf", StreamOf(server));
        Environment("http", "127.0.0.1/upd", servers.HttpPort());
    }
    void PutFiles(const std::vector<std::string>& names)
    {
        for (const auto& name : names) {
            servers.PutFile("upd/files/" + name, Content(name));
            servers.PutFtpFile("upd/files/" + name, Content(name));
        }
    }
    Lines Tail(const Lines& lines, std::size_t count) const
    {
        return count > lines.size() ? lines : Lines(lines.end() - static_cast<long>(count), lines.end());
    }
};

TEST_F(NetworkUpdateTest, OverHttp)
{
    TvlServer server;
    MakeServer(server, "http:", "127.0.0.1/upd/files/", servers.HttpPort());
    PutFiles({"one.dat", "lib/two.dat"});
    PublishHttp(server);
    ::setenv("VLHOST_ANSWERS", "Yes,Ok", 1);

    RunHost(true);
    EXPECT_EQ(RunLog(1), HandOverLog("http://127.0.0.1:" + std::to_string(servers.HttpPort()) + "/upd/files/"));
    ExpectInstalledAndRecorded();
}

TEST_F(NetworkUpdateTest, HiddenModeInAProgramWithoutWidgets)
{
    // This host links the engine and its Qt event loop only and runs under QCoreApplication, in
    // hidden mode: it cannot make a widget, and records whether a widget library is loaded into it
    // at all.
    fs::copy_file(VELLUM_TEST_HIDDEN_HOST, host, fs::copy_options::overwrite_existing);
    TvlServer server;
    MakeServer(server, "http:", "127.0.0.1/upd/files/", servers.HttpPort());
    PutFiles({"one.dat", "lib/two.dat"});
    PublishHttp(server);

    RunHost(true);
    EXPECT_EQ(RunLog(1), HandOverLog("http://127.0.0.1:" + std::to_string(servers.HttpPort()) + "/upd/files/"));
    EXPECT_EQ(ReadFile(appDir + "one.dat"), Content("one.dat"));
    EXPECT_EQ(ReadFile(appDir + "lib/two.dat"), Content("lib/two.dat"));
    EXPECT_TRUE(Has("completed-read: yes"));
    EXPECT_TRUE(Has("version-at-exit: 1.02.00")) << ReadFile(record);
    EXPECT_EQ(platform::ReadSetting(EngineRegistryKey("Vellum Hidden Host", "update_01.inf"), "CheckedVersion"),
              "1.02.00");
    Lines seen;
    for (const auto& line : FileLines(record)) {
        for (const char* key : {"widget-libraries: ", "view-made: ", "ask: "})
            if (line.rfind(key, 0) == 0)
                seen.push_back(line);
    }
    const Lines expected = {"widget-libraries: none", "view-made: no", "widget-libraries: none", "view-made: no"};
    EXPECT_EQ(seen, expected) << "first run, relaunched run; hidden mode asks nothing";
    EXPECT_FALSE(fs::exists(tmp + "update_01.vli"));
    EXPECT_FALSE(fs::exists(tmp + "lib")) << "the download's empty sub-folder";
}

TEST_F(NetworkUpdateTest, OverFtpWithALogin)
{
    TvlServer server;
    MakeServer(server, "ftp:", "127.0.0.1/upd/files/", servers.FtpPort());
    server.UserID = TestServers::kFtpUser;
    server.Password = ScrambleText(TestServers::kFtpPassword);
    PutFiles({"one.dat", "lib/two.dat"});
    servers.PutFtpFile("upd/update_01.inf", StreamOf(server));
    Environment("ftp", "127.0.0.1/upd", servers.FtpPort());
    ::setenv("VLHOST_USER", TestServers::kFtpUser, 1);
    ::setenv("VLHOST_PASSWORD", TestServers::kFtpPassword, 1);
    ::setenv("VLHOST_ANSWERS", "Yes,Ok", 1);

    RunHost(true);
    EXPECT_EQ(RunLog(1), HandOverLog("ftp://127.0.0.1:" + std::to_string(servers.FtpPort()) + "/upd/files/"));
    ExpectInstalledAndRecorded();
    for (const auto& line : FileLines(records.file("run1.log")))
        EXPECT_EQ(line.find(TestServers::kFtpPassword), std::string::npos) << line;
}

TEST_F(NetworkUpdateTest, ALineBreakInASubFolderCannotReachOutsideTheApplication)
{
    // The sub-folder smuggles a second pair into the installation information file: the
    // downloaded file, to be copied over a file outside the application folder.
    TempFolder outside;
    const std::string victim = outside.file("one.dat");
    WriteFile(victim, "the user's own file");
    TvlServer server;
    MakeServer(server, "http:", "127.0.0.1/crlf/", servers.HttpPort());
    server.ServerFiles.Item(0).SubDir = "x\r\n" + tmp + "one.dat\r\n" + outside.path().string();
    servers.PutFile("crlf/one.dat", "the attacker's file");
    servers.PutFile("crlf/lib/two.dat", Content("lib/two.dat"));
    PublishHttp(server);
    ::setenv("VLHOST_ANSWERS", "Yes,Ok", 1);

    RunHost(false);
    EXPECT_EQ(RunLog(1), (Lines{"Update file downloaded successfully: update_01.inf",
                                "Update refused. The server information holds a control character in SubDir: x\\x0D\\x0A" +
                                    tmp + "one.dat\\x0D\\x0A" + outside.path().string()}));
    // An updater would have replaced the files and started the host again by now.
    for (int i = 0; i < 30 && !Has("exit: 2"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadFile(victim), "the user's own file");
    EXPECT_FALSE(fs::exists(tmp + "one.dat")) << "nothing is downloaded";
    EXPECT_FALSE(fs::exists(tmp + "update_01.vli"));
    EXPECT_TRUE(servers.HttpLog("/crlf/").empty());
    EXPECT_TRUE(Has("version-at-exit: 1.01.00"));
    EXPECT_FALSE(Has("run: 2"));
}

TEST_F(NetworkUpdateTest, ExternalSetupSucceedsOrFails)
{
    for (int exitCode : {0, 2}) {
        SCOPED_TRACE(exitCode);
        SetUp();
        const std::string proof = records.file("setup-args");
        TvlServer server;
        server.Protocol = "http:";
        server.FilePath = "127.0.0.1/upd/files/";
        server.Port = servers.HttpPort();
        server.VersionNumber = "1.02.00";
        server.VersionDate = "2006-11-01 10:00:00";
        server.UpgradeMethod = TvlUpgradeMethod::umUseExternalSetup;
        server.ExeFile = "setup.sh";
        server.ExtractParams = "/silent";
        const std::string script =
            "#!/bin/sh\necho \"$@\" > '" + proof + "'\nexit " + std::to_string(exitCode) + "\n";
        server.ServerFiles.Add().FileName = "setup.sh";
        servers.PutFile("upd/files/setup.sh", script);
        PublishHttp(server);
        ::setenv("VLHOST_ANSWERS", "Yes,Ok", 1);

        RunHost(true);
        const Lines expected = {
            "Update file downloaded successfully: update_01.inf",
            "New version found.",
            "Downloading: http://127.0.0.1:" + std::to_string(servers.HttpPort()) + "/upd/files/setup.sh to " + tmp +
                "setup.sh",
            "Download of installation files completed successfully",
            "External setup file downloaded successfully.",
            "Creating installation information file: " + tmp + "update_01.vli",
            "Installation information file created successfully.",
            "Launching setup file / updater.",
            "Closing application.",
        };
        EXPECT_EQ(RunLog(1), expected);
        EXPECT_EQ(ReadFile(proof), "/silent\n");
        // Without the completion marker the update stays unrecorded and is offered again.
        EXPECT_TRUE(Has(exitCode == 0 ? "version-at-exit: 1.02.00" : "version-at-exit: 1.01.00")) << ReadFile(record);
        EXPECT_EQ(Registry("CheckedVersion"), exitCode == 0 ? "1.02.00" : "");
        EXPECT_EQ(fs::exists(appDir + "update_01.ver"), exitCode == 0) << "the folder's record";
        EXPECT_FALSE(fs::exists(tmp + "setup.sh")) << "the setup program goes at the next start";
        if (exitCode != 0) {
            const Lines second = RunLog(2);
            ASSERT_FALSE(second.empty());
            EXPECT_EQ(second[0], "The installation of version 1.02.00 did not complete: The setup program \"" + tmp +
                                     "setup.sh\" ended with exit code 2.");
        }
        fs::remove(record);
        TearDown();
    }
}

TEST_F(NetworkUpdateTest, RedirectionOpensTheAddressWithTheDesktopHandler)
{
    // The desktop's open action needs a real display: the host runs on its own X server.
    TempFolder bin;
    ChildProcess xserver({"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp"}, bin.file("xvfb.log"), true);
    const std::string display = ":" + xserver.ReadLine(std::chrono::seconds(10));
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // In sanitizer builds: the X platform's session bus library keeps one allocation for good.
    WriteFile(bin.file("lsan.supp"), "leak:libdbus\nleak:libQt6\nleak:libfontconfig\n");
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::string savedLsan = lsan ? lsan : "";
    ::setenv("LSAN_OPTIONS", ("suppressions=" + bin.file("lsan.supp")).c_str(), 1);

    const std::string opened = records.file("opened");
    WriteFile(bin.file("xdg-open"), "#!/bin/sh\necho \"$@\" >> '" + opened + "'\n");
    fs::permissions(bin.file("xdg-open"), fs::perms::owner_all);
    ::setenv("PATH", (bin.path().string() + ":" + savedPath).c_str(), 1);

    TvlServer server;
    server.Protocol = "http:";
    server.FilePath = "127.0.0.1/news.html";
    server.VersionNumber = "1.02.00";
    server.UpgradeMethod = TvlUpgradeMethod::umRedirectToURL;
    PublishHttp(server);
    ::setenv("VLHOST_ANSWERS", "Yes", 1);

    RunHost(false);
    EXPECT_EQ(RunLog(1), (Lines{"Update file downloaded successfully: update_01.inf", "New version found.",
                                "Redirecting to URL: http://127.0.0.1/news.html.", "Redirection to URL successful."}));
    for (int i = 0; i < 100 && !fs::exists(opened); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ReadFile(opened), "http://127.0.0.1/news.html\n");
    EXPECT_FALSE(Has("run: 2"));
    ::setenv("LSAN_OPTIONS", savedLsan.c_str(), 1);
}

TEST_F(NetworkUpdateTest, AnUnknownProtocolIsRefusedBeforeAnythingIsOpenedOrFetched)
{
    TempFolder bin;
    const std::string opened = records.file("opened");
    WriteFile(bin.file("xdg-open"), "#!/bin/sh\necho \"$@\" >> '" + opened + "'\n");
    fs::permissions(bin.file("xdg-open"), fs::perms::owner_all);
    ::setenv("PATH", (bin.path().string() + ":" + savedPath).c_str(), 1);
    TvlServer server;
    MakeServer(server, "gopher:", "127.0.0.1/odd/", servers.HttpPort());
    server.UpgradeMethod = TvlUpgradeMethod::umRedirectToURL;
    PublishHttp(server);
    ::setenv("VLHOST_ANSWERS", "Yes,Ok", 1);

    RunHost(false);
    EXPECT_EQ(RunLog(1), (Lines{"Update file downloaded successfully: update_01.inf",
                                "Update refused. The server information names an unknown protocol: gopher:"}));
    for (int i = 0; i < 30 && !Has("exit: 2"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists(opened)) << ReadFile(opened);
    EXPECT_TRUE(servers.HttpLog("/odd/").empty());
    EXPECT_FALSE(Has("run: 2"));
}

TEST_F(NetworkUpdateTest, RedirectionOpensTheAddressAtTheHostsPriority)
{
    TempFolder bin;
    const std::string opened = records.file("opened");
    WriteFile(bin.file("xdg-open"), "#!/bin/sh\necho \"$(nice) $@\" >> '" + opened + "'\n");
    fs::permissions(bin.file("xdg-open"), fs::perms::owner_all);
    ::setenv("PATH", (bin.path().string() + ":" + savedPath).c_str(), 1);
    TvlServer server;
    server.Protocol = "http:";
    server.FilePath = "127.0.0.1/news.html";
    server.VersionNumber = "1.02.00";
    server.UpgradeMethod = TvlUpgradeMethod::umRedirectToURL;
    PublishHttp(server);
    for (const PriorityLauncher& launcher : AtNiceFive()) {
        SCOPED_TRACE(launcher.name);
        fs::remove(opened);
        ::setenv("VLHOST_ANSWERS", "Yes", 1);
        ::setenv("VLHOST_PRIORITY", "low", 1);

        RunHost(false, launcher.command);
        // The opener runs on after the host has quit: wait for its whole line, not for its file,
        // which the shell creates before it writes (a busy machine may take seconds to get there).
        const auto lineWritten = [&] { return fs::exists(opened) && ReadFile(opened).find('\n') != std::string::npos; };
        for (int i = 0; i < 500 && !lineWritten(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(ReadFile(opened), "5 http://127.0.0.1/news.html\n");
        fs::remove(record);
    }
}

TEST_F(NetworkUpdateTest, StoppedUpdatesLeaveNothingBehind)
{
    struct Case {
        const char* name;
        const char* answers;
        bool pressCancel;
        std::function<Lines(const std::string& tmp)> tail;
    };
    const Case cases[] = {
        {"declined", "No", false,
         [](const std::string&) { return Lines{"New version found.", "Update update_01.inf cancelled by user."}; }},
        {"restart refused", "Yes,Cancel", false,
         [](const std::string& t) {
             return Lines{"Restart of application cancelled by user. Update cancelled.", "Deleting: " + t + "one.dat",
                          "Deleting: " + t + "lib/two.dat"};
         }},
        {"download cancelled", "Yes,Yes", true,
         [](const std::string& t) {
             return Lines{"Update did not complete. Stopped at file:", t + "one.dat", "Update cancelled by user.",
                          "Deleting: " + t + "one.dat", "Deleting: " + t + "lib/two.dat"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        TvlServer server;
        MakeServer(server, "http:", "127.0.0.1/upd/files/", servers.HttpPort());
        if (c.pressCancel) {
            // The first file comes slowly from the odd server, so that Cancel finds it running.
            server.Port = servers.OddPort();
            server.FilePath = "127.0.0.1/slow/400000/4096/";
            server.ServerFiles.Item(0).FileName = "5";
            server.ServerFiles.Item(0).FileSize = 400000;
        }
        PutFiles({"one.dat", "lib/two.dat"});
        PublishHttp(server);
        ::setenv("VLHOST_ANSWERS", c.answers, 1);
        ::setenv("VLHOST_CANCEL", c.pressCancel ? "1" : "0", 1);

        RunHost(false);
        Lines tail = c.tail(tmp);
        if (c.pressCancel) {
            for (auto& line : tail) {
                const auto at = line.find("one.dat");
                if (at != std::string::npos)
                    line.replace(at, 7, "5");
            }
        }
        EXPECT_EQ(Tail(RunLog(1), tail.size()), tail) << ReadFile(records.file("run1.log"));
        EXPECT_FALSE(fs::exists(tmp + "update_01.vli"));
        EXPECT_FALSE(fs::exists(tmp + "one.dat"));
        EXPECT_FALSE(fs::exists(tmp + "5"));
        EXPECT_FALSE(fs::exists(tmp + "lib"));
        EXPECT_FALSE(fs::exists(appDir + "one.dat"));
        EXPECT_TRUE(Has("version-at-exit: 1.01.00"));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(Has("run: 2"));
        fs::remove(record);
        TearDown();
    }
}

// ---- In process, against the same servers -----------------------------------------------------

class HttpCheckTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        engine->SetURLProtocol(TvlProtocol::pHTTP);
        engine->SetURLPath("127.0.0.1/upd");
        engine->SetPort(servers.HttpPort());
        engine->SetVersionNumber("1.01.00");
    }
    TestServers& servers = SharedServers();
};

TEST_F(HttpCheckTest, MissingServerInformationFileIsReportedByTheTransferLayer)
{
    engine->SetURLFile("missing.inf");
    engine->SetShowMessages(static_cast<TvlShowMessages>(Bit(TvlShowMessage::mNoFile)));
    engine->CheckForUpdate(false);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, "Error: 404 - File not found or inaccessible: missing.inf");
    const Lines log = LogAfterCheckStart();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "INet download terminated due to error.");
    EXPECT_EQ(log[1].rfind("Error code: ", 0), 0u);
    EXPECT_EQ(servers.HttpLog("/upd/missing.inf", 1).size(), 1u);
}

TEST_F(HttpCheckTest, UpdateFilesAreFetchedWithTheServersOwnLoginAndPort)
{
    TvlServer server;
    server.Protocol = "http:";
    server.FilePath = "127.0.0.1/auth/upd/files/";
    server.Port = servers.HttpPort();
    server.UserID = TestServers::kHttpUser;
    server.Password = ScrambleText(TestServers::kHttpPassword);
    server.VersionNumber = "1.02.00";
    server.ServerFiles.Add().FileName = "login.dat";
    servers.PutFile("auth/upd/files/login.dat", "behind a login");  // nginx serves /auth/ from its own folder
    servers.PutFile("upd/update_01.inf", StreamOf(server));
    engine->SetShowMessages(0);
    engine->SetCloseEXE(false);

    engine->CheckForUpdate(false);
    ASSERT_TRUE(fs::exists(GetTempDir() + "login.dat")) << ::testing::PrintToString(LogLines());
    EXPECT_EQ(ReadFile(GetTempDir() + "login.dat"), "behind a login");
    EXPECT_TRUE(fs::exists(InfoPath()));
    const auto requests = servers.HttpLog("/auth/upd/files/login.dat", 2);
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().find(" 200 user=vellum"), std::string::npos) << requests.back();
    // The check's request carries no login.
    const auto checks = servers.HttpLog("/upd/update_01.inf", 1);
    ASSERT_FALSE(checks.empty());
    EXPECT_NE(checks.back().find("user=-"), std::string::npos) << checks.back();
}

}  // namespace
}  // namespace vellum::test
