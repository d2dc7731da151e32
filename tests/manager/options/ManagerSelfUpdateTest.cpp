// The real manager program, copied into a scratch folder as an installation, updates itself
// from nginx through the real updater and starts again; and it tells its version without a
// display.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "OptionsFixture.h"
#include "platform/Process.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

Lines LinesOf(const std::string& path)
{
    Lines lines;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(ManagerProgramTest, VersionIsPrintedWithoutADisplay)
{
    TempFolder scratch;
    ScopedEnv noQpa("QT_QPA_PLATFORM", nullptr);
    ScopedEnv noDisplay("DISPLAY", nullptr);
    ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    const std::string out = scratch.file("out");
    const auto rc = platform::RunAndWait({"/bin/sh", "-c", std::string("'") + VELLUM_MANAGER + "' --version > '" + out + "'"});
    ASSERT_TRUE(rc.has_value());
    EXPECT_EQ(*rc, 0);
    EXPECT_EQ(ReadFile(out), "vellum-manager 1.01.00\n");
}

class ManagerSelfUpdateTest : public OptionsTest {
protected:
    void SetUp() override
    {
        OptionsTest::SetUp();
        manager = install.file("vellum-manager");
        fs::copy_file(VELLUM_MANAGER, manager);
        WriteFile(install.file("ChangeLog.txt"), "1.01.00\n");
        record = records.file("record.txt");
    }
    void TearDown() override
    {
        // The relaunched manager has recorded its exit; wait until its program file is free.
        for (int i = 0; i < 500; ++i) {
            const int fd = ::open(manager.c_str(), O_WRONLY);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        OptionsTest::TearDown();
    }

    // Version 1.02.00 of the manager: its own program again, and a new ChangeLog.txt.
    void PublishNewManager()
    {
        TvlServer server;
        server.Protocol = "http:";
        server.FilePath = "127.0.0.1/" + folder + "files/";
        server.Port = servers.HttpPort();
        server.VersionNumber = "1.02.00";
        server.VersionDate = "2006-11-01 10:00:00";
        server.UpgradeMsg = "Manager 1.02.";
        const std::string program = ReadFile(manager);
        for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"vellum-manager", program},
                                          {"ChangeLog.txt", "1.02.00\n"}}) {
            auto& file = server.ServerFiles.Add();
            file.FileName = name;
            file.FileSize = static_cast<std::int32_t>(bytes.size());
            servers.PutFile(folder + "files/" + name, bytes);
        }
        TempFolder scratch;
        platform::SaveModelFile(scratch.file("update_01.inf"), server);
        servers.PutFile(folder + "update_01.inf", ReadFile(scratch.file("update_01.inf")));
    }

    size_t Exits() const
    {
        size_t count = 0;
        for (const auto& line : LinesOf(record))
            count += line.rfind("exit: ", 0) == 0;
        return count;
    }

    TempFolder install;
    TempFolder records;
    std::string manager;
    std::string record;
};

TEST_F(ManagerSelfUpdateTest, CheckNowFetchesVersion102HandsOverAndTheRestartedManagerIsUpToDate)
{
    PublishNewManager();
    Store("CheckUpdates", "0");
    // The installed manager finds its folder by its own location, as it does outside the tests.
    ScopedEnv appDir("VELLUM_APP_DIR", nullptr);
    ScopedEnv drive("VELLUM_MANAGER_TEST_RECORD", record.c_str());

    const auto rc = platform::RunAndWait({manager});
    ASSERT_TRUE(rc.has_value());
    EXPECT_EQ(*rc, 0);
    for (int i = 0; i < 600 && Exits() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    const Lines expected = {
        "start: 1.01.00",
        "ask: Vellum / A newer version of this software was released.|Manager 1.02.|"
        "Do you want to update your version with the latest one?",
        "ask: Vellum / The update downloaded successfully. Press OK to restart application.",
        "exit: 1.01.00",
        "start: 1.02.00",
        "ask: Vellum / A newer version of this software was not found.",
        "exit: 1.02.00",
    };
    EXPECT_EQ(LinesOf(record), expected) << "first run, then the run the updater started";
    EXPECT_EQ(ReadFile(install.file("ChangeLog.txt")), "1.02.00\n");
    EXPECT_EQ(ReadFile(manager), ReadFile(VELLUM_MANAGER));
    EXPECT_TRUE(fs::status(manager).permissions() == (fs::status(VELLUM_MANAGER).permissions()))
        << "the replaced program keeps its permissions";
    const std::string key = EngineRegistryKey("Vellum Manager", "update_01.inf");
    EXPECT_EQ(platform::ReadSetting(key, "CheckedVersion"), "1.02.00");
    EXPECT_EQ(platform::ReadSetting(key, "InstallVersion"), "1.01.00");
    EXPECT_EQ(Checks(), 2u);
    EXPECT_EQ(servers.HttpLog("/" + folder + "files/").size(), 2u) << "each file fetched once";
}

}  // namespace
}  // namespace vellum::test
