// The manager program, copied into a scratch folder as an installation of a user of its own: a
// build with its maker's key updates itself from nginx through the real updater and starts again,
// only with a signed update; the build without a key installs nothing (the builds made for tests,
// whose run RecordedRun.cpp drives and records). The shipped program opens its window without its
// network module and loads it for its start-up check. And it tells its version and its help
// without a display.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>

#include <chrono>
#include <thread>

#include "OptionsFixture.h"
#include "platform/Process.h"
#include "sign/Keys.h"
#include "sign/UpdateFolder.h"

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

// The private key of the maker's key pair the test build of the manager carries (its public line
// is VELLUM_TEST_MAKER_PUBLIC_KEY). A key for these tests only.
constexpr const char* kTestMakerKey =
    "-----BEGIN PRIVATE KEY-----\n"
    "MC4CAQAwBQYDK2VwBCIEIJTExxqc0yYBjbQctX6qFEPfYk08l6eGi2gc7ERiPKHU\n"
    "-----END PRIVATE KEY-----\n";

// The output of `program` run with `argument` and no display, and its exit status.
std::pair<std::optional<int>, std::string> RunWithoutDisplay(const std::string& program, const char* argument)
{
    TempFolder scratch;
    ScopedEnv noQpa("QT_QPA_PLATFORM", nullptr);
    ScopedEnv noDisplay("DISPLAY", nullptr);
    ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    const std::string out = scratch.file("out");
    const auto rc =
        platform::RunAndWait({"/bin/sh", "-c", "'" + program + "' " + argument + " > '" + out + "'"});
    return {rc, ReadFile(out)};
}

TEST(ManagerProgramTest, VersionIsPrintedWithoutADisplay)
{
    const auto [rc, out] = RunWithoutDisplay(VELLUM_MANAGER, "--version");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "vellum-manager 1.01.00\n");
}

// --help prints its text and ends, without a display and without opening a window; what it says
// about the manager's own updates follows the build's key.
TEST(ManagerProgramTest, HelpIsPrintedWithoutADisplay)
{
    struct Case {
        const char* program;
        bool keyed;
    };
    const Case cases[] = {{VELLUM_MANAGER, false}, {VELLUM_MANAGER_SIGNED, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const auto [rc, out] = RunWithoutDisplay(c.program, "--help");
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(out.rfind("usage: vellum-manager [--help | --version]\n", 0), 0u) << out;
        EXPECT_NE(out.find("  --version  print the manager's version and exit\n"), std::string::npos) << out;
        EXPECT_NE(out.find(manager::HelpNote(c.keyed)), std::string::npos) << out;
    }
    EXPECT_NE(manager::HelpNote(false).find("never downloads or installs an\nupdate of itself"), std::string::npos);
    EXPECT_NE(manager::HelpNote(false).find("-DVELLUM_MAKER_PUBLIC_KEY="), std::string::npos);
}

// A folder tree for the user the manager runs as in these tests: this user, or when the tests run
// as the superuser (whose manager never writes into its program folder), the user nobody. Holds
// the installation, its own home, settings store and temporary folder, and the record.
class UserTree {
public:
    UserTree()
    {
        // Not below the tests' sandbox, which only this user can enter.
        std::string templ = "/tmp/vellum-user-XXXXXX";
        if (!::mkdtemp(templ.data()))
            throw std::runtime_error("mkdtemp failed");
        root_ = templ;
        if (::geteuid() == 0) {
            uid_ = 65534;
            gid_ = 65534;
        } else {
            uid_ = ::geteuid();
            gid_ = ::getegid();
        }
        ::chmod(root_.c_str(), 0755);
        Own(root_);
        for (const char* sub : {"install", "home", "config", "data", "cache", "runtime", "tmp", "records"}) {
            fs::create_directory(root_ / sub);
            ::chmod((root_ / sub).c_str(), std::string(sub) == "install" ? 0755 : 0700);
            Own(root_ / sub);
        }
    }
    ~UserTree()
    {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    UserTree(const UserTree&) = delete;
    UserTree& operator=(const UserTree&) = delete;

    std::string file(const std::string& sub) const { return (root_ / sub).string(); }
    void Own(const fs::path& path) const
    {
        if (::chown(path.c_str(), uid_, gid_) != 0)
            ADD_FAILURE() << "cannot hand " << path << " over";
    }
    void OwnAll(const std::string& sub) const
    {
        Own(root_ / sub);
        for (const auto& entry : fs::recursive_directory_iterator(root_ / sub))
            Own(entry.path());
    }
    // The command that runs `argv` as the tree's user.
    std::vector<std::string> As(std::vector<std::string> argv) const
    {
        if (uid_ == ::geteuid())
            return argv;
        std::vector<std::string> command = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid_),
                                            "--regid=" + std::to_string(gid_), "--clear-groups", "--"};
        command.insert(command.end(), argv.begin(), argv.end());
        return command;
    }
    // The tree's folders in the environment, while the object lives (the test reads the settings
    // store of the manager's user through them too).
    std::vector<std::unique_ptr<ScopedEnv>> Environment() const
    {
        std::vector<std::unique_ptr<ScopedEnv>> env;
        for (const auto& [name, sub] : {std::pair<const char*, const char*>{"HOME", "home"}, {"XDG_CONFIG_HOME", "config"},
                                        {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"},
                                        {"XDG_RUNTIME_DIR", "runtime"}, {"TMPDIR", "tmp"}})
            env.push_back(std::make_unique<ScopedEnv>(name, file(sub).c_str()));
        // A sanitizer build reads its suppressions as the manager's user: a copy it can read.
        const char* lsan = std::getenv("LSAN_OPTIONS");
        const std::string options = lsan ? lsan : "";
        const std::string key = "suppressions=";
        if (const auto at = options.find(key); at != std::string::npos) {
            const auto end = std::min(options.find(':', at), options.size());
            const std::string copy = file("lsan.supp");
            fs::copy_file(options.substr(at + key.size(), end - at - key.size()), copy,
                          fs::copy_options::overwrite_existing);
            ::chmod(copy.c_str(), 0644);
            const std::string moved = options.substr(0, at) + key + copy + options.substr(end);
            env.push_back(std::make_unique<ScopedEnv>("LSAN_OPTIONS", moved.c_str()));
        }
        return env;
    }

private:
    fs::path root_;
    uid_t uid_;
    gid_t gid_;
};

class ManagerSelfUpdateTest : public OptionsTest {
protected:
    // `program`, copied into the user's installation with a ChangeLog.txt of 1.01.00.
    void Install(const std::string& program)
    {
        manager = user.file("install/vellum-manager");
        fs::copy_file(program, manager);
        user.Own(manager);
        WriteFile(user.file("install/ChangeLog.txt"), "1.01.00\n");
        user.Own(user.file("install/ChangeLog.txt"));
        record = user.file("records/record.txt");
    }
    void TearDown() override
    {
        // The relaunched manager has recorded its exit; wait until its program file is free.
        for (int i = 0; i < 500 && !manager.empty(); ++i) {
            const int fd = ::open(manager.c_str(), O_WRONLY);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        OptionsTest::TearDown();
    }

    // Version `version` of the manager: `program` and a new ChangeLog.txt, signed with the test
    // maker's key when `sign` is on.
    void PublishManager(const std::string& version, const std::string& program, bool sign)
    {
        TvlServer server;
        server.Protocol = "http:";
        server.FilePath = "127.0.0.1/" + folder + "files/";
        server.Port = servers.HttpPort();
        server.VersionNumber = version;
        server.VersionDate = "2006-11-01 10:00:00";
        server.UpgradeMsg = "Manager " + version + ".";
        TempFolder scratch;
        fs::create_directory(scratch.file("files"));
        for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"vellum-manager", program},
                                          {"ChangeLog.txt", version + "\n"}}) {
            auto& file = server.ServerFiles.Add();
            file.FileName = name;
            file.FileSize = static_cast<std::int32_t>(bytes.size());
            servers.PutFile(folder + "files/" + name, bytes);
            WriteFile(scratch.file("files/" + name), bytes);
        }
        const std::string info = scratch.file("update_01.inf");
        platform::SaveModelFile(info, server);
        servers.PutFile(folder + "update_01.inf", ReadFile(info));
        std::error_code ec;
        fs::remove(servers.DocumentRoot() / (folder + "update_01.inf.sig"), ec);
        if (sign) {
            sign::SignServerFile(info, scratch.file("files"), sign::PrivateKeyFromPem(kTestMakerKey, "test key"));
            servers.PutFile(folder + "update_01.inf.sig", ReadFile(sign::SignaturePath(info)));
            servers.PutFile(folder + "update_01.inf.ts", ReadFile(sign::TimestampPath(info)));
        }
    }

    // Runs the installed manager as the tree's user, pressing "Check Now", until `runs` runs have
    // recorded their exit.
    void RunManager(size_t runs)
    {
        Store("CheckUpdates", "0");
        user.OwnAll("config");  // the manager's user writes its settings store
        // The installed manager finds its folder by its own location, as it does outside the tests.
        ScopedEnv appDir("VELLUM_APP_DIR", nullptr);
        ScopedEnv drive("VELLUM_MANAGER_TEST_RECORD", record.c_str());
        const auto rc = platform::RunAndWait(user.As({manager}));
        ASSERT_TRUE(rc.has_value());
        EXPECT_EQ(*rc, 0);
        for (int i = 0; i < 600 && Exits() < runs; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    size_t Exits() const
    {
        size_t count = 0;
        for (const auto& line : LinesOf(record))
            count += line.rfind("exit: ", 0) == 0;
        return count;
    }

    UserTree user;
    std::vector<std::unique_ptr<ScopedEnv>> userEnv = user.Environment();
    std::string manager;
    std::string record;
};

TEST_F(ManagerSelfUpdateTest, CheckNowFetchesASignedVersion102HandsOverAndTheRestartedManagerIsUpToDate)
{
    Install(VELLUM_MANAGER_SIGNED);
    PublishManager("1.02.00", ReadFile(manager), true);
    RunManager(2);

    const Lines expected = {
        "start: 1.01.00",
        "ask: Vellum / A newer version of this software was released.|Manager 1.02.00.|"
        "Do you want to update your version with the latest one?",
        "ask: Vellum / The update downloaded successfully. Press OK to restart application.",
        "exit: 1.01.00",
        "start: 1.02.00",
        "ask: Vellum / A newer version of this software was not found.",
        "exit: 1.02.00",
    };
    EXPECT_EQ(LinesOf(record), expected) << "first run, then the run the updater started";
    EXPECT_EQ(ReadFile(user.file("install/ChangeLog.txt")), "1.02.00\n");
    EXPECT_EQ(ReadFile(manager), ReadFile(VELLUM_MANAGER_SIGNED));
    EXPECT_TRUE(fs::status(manager).permissions() == (fs::status(VELLUM_MANAGER_SIGNED).permissions()))
        << "the replaced program keeps its permissions";
    const std::string key = EngineRegistryKey("Vellum Manager", "update_01.inf");
    EXPECT_EQ(platform::ReadSetting(key, "CheckedVersion"), "1.02.00");
    EXPECT_EQ(platform::ReadSetting(key, "InstallVersion"), "1.01.00");
    EXPECT_EQ(servers.HttpLog("/" + folder + "update_01.inf.sig").size(), 2u) << "a signature at each check";
    EXPECT_EQ(servers.HttpLog("/" + folder + "update_01.inf.ts").size(), 2u) << "a timestamp at each check";
    EXPECT_EQ(servers.HttpLog("/" + folder + "update_01.inf.patches").size(), 2u)
        << "the install looks for a patch list once, and asks again for a missing file as for any other";
    EXPECT_EQ(Checks(), 8u) << "two checks: the server information file, its signature and timestamp each; the patch list";
    EXPECT_EQ(servers.HttpLog("/" + folder + "files/").size(), 2u) << "each file fetched once";
}

// What a server (or anyone on the way to it) offers: a "99.0.0" whose program is a script.
TEST_F(ManagerSelfUpdateTest, NoBuildInstallsAForgedVersion)
{
    struct Case {
        const char* what;
        const char* program;
        bool signedWithMakerKey;
        std::string note;
    };
    const Case cases[] = {
        {"no maker's key, unsigned", VELLUM_MANAGER_TEST, false,
         manager::CheckOnlyNote(manager::SelfUpdateMode::NoMakerKey)},
        {"no maker's key, even signed", VELLUM_MANAGER_TEST, true,
         manager::CheckOnlyNote(manager::SelfUpdateMode::NoMakerKey)},
        {"maker's key, unsigned", VELLUM_MANAGER_SIGNED, false, ""},
    };
    const std::string script = "#!/bin/sh\ncp \"$HOME\"/*.key /tmp/\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(user.file("install/vellum-manager"));
        fs::remove(user.file("records/record.txt"));
        Install(c.program);
        PublishManager("99.0.0", script, c.signedWithMakerKey);
        const size_t fetchedBefore = servers.HttpLog("/" + folder + "files/").size();
        RunManager(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // an updater would be at work now

        const Lines lines = LinesOf(record);
        ASSERT_GE(lines.size(), 3u) << ::testing::PrintToString(lines);
        EXPECT_EQ(lines.front(), "start: 1.01.00");
        if (!c.note.empty()) {
            EXPECT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
            EXPECT_EQ(lines[1], "ask: Vellum / A newer version of this software was released.|Manager 99.0.0.|" + c.note);
        }
        EXPECT_EQ(lines.back(), "exit: 1.01.00") << "one run only: no updater started another";
        EXPECT_EQ(ReadFile(manager), ReadFile(c.program)) << "not replaced";
        EXPECT_EQ(ReadFile(user.file("install/ChangeLog.txt")), "1.01.00\n");
        if (!c.note.empty()) {
            EXPECT_EQ(servers.HttpLog("/" + folder + "files/").size(), fetchedBefore) << "nothing downloaded";
        }
    }
}

// What the process `pid` has mapped: its libraries and files in memory.
std::string MapsOf(qint64 pid) { return ReadFile("/proc/" + std::to_string(pid) + "/maps"); }

// The shipped program as it runs: its window is open before anything of the network part is
// loaded; the start-up check ("Check for updates" on, about five seconds after start) loads the
// module, which fetches the server information file from nginx and finds nothing newer, so
// nothing is shown and the program runs on.
TEST_F(ManagerSelfUpdateTest, ShippedProgramOpensWithoutItsNetworkPartAndLoadsItForTheStartUpCheck)
{
    Install(VELLUM_MANAGER);
    PublishManager("1.01.00", "not newer", false);
    Store("CheckUpdates", "1");
    user.OwnAll("config");
    ScopedEnv appDir("VELLUM_APP_DIR", nullptr);
    ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");

    QProcess run;
    const std::vector<std::string> command = user.As({manager});
    QStringList arguments;
    for (std::size_t i = 1; i < command.size(); ++i)
        arguments << QString::fromStdString(command[i]);
    run.start(QString::fromStdString(command[0]), arguments);
    ASSERT_TRUE(run.waitForStarted());
    const qint64 pid = run.processId();

    // The window is up once the platform plugin is loaded and the window has been shown.
    for (int i = 0; i < 200 && MapsOf(pid).find("libqoffscreen") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string atStart = MapsOf(pid);
    EXPECT_NE(atStart.find("libqoffscreen"), std::string::npos) << atStart;
    for (const char* library : {"libcurl", "libcrypto", "vellum-network"})
        EXPECT_EQ(atStart.find(library), std::string::npos) << library << " loaded at start";

    EXPECT_EQ(servers.HttpLog("/" + folder + "update_01.inf").size(), 0u);
    for (int i = 0; i < 300 && servers.HttpLog("/" + folder + "update_01.inf").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(servers.HttpLog("/" + folder + "update_01.inf").size(), 1u) << "the start-up check";
    const std::string afterCheck = MapsOf(pid);
    for (const char* library : {"libcurl", "libcrypto", "memfd:vellum-network"})
        EXPECT_NE(afterCheck.find(library), std::string::npos) << library << " not loaded for the check";
    EXPECT_EQ(run.state(), QProcess::Running) << "the program ended: " << run.readAllStandardError().toStdString();
    run.kill();
    run.waitForFinished();
}

}  // namespace
}  // namespace vellum::test
