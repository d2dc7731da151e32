// The manager's checks for a newer version of itself: where it looks, a server that never
// answers, and a copy that cannot replace its own files.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

#include "OptionsFixture.h"
#include "engine/Messages.h"
#include "manager/ManagerVersion.h"
#include "manager/ManagerFolder.h"
#include "manager/SelfUpdate.h"
#include "platform/SaveModelFile.h"
#include "sign/Keys.h"
#include "sign/UpdateFolder.h"

#include <QLabel>

namespace vellum::test {
namespace {

namespace fs = std::filesystem;

TEST(UpdateUrlTest, AnAddressGivesProtocolPathAndPort)
{
    struct Case {
        const char* url;
        std::optional<manager::UpdateSource> expected;
    };
    using manager::UpdateSource;
    const Case cases[] = {
        {"http://127.0.0.1:8080/upd/", UpdateSource{TvlProtocol::pHTTP, "127.0.0.1/upd/", 8080}},
        {"https://updates.example.com/vellum/", UpdateSource{TvlProtocol::pHTTPS, "updates.example.com/vellum/", 0}},
        {"FTP://127.0.0.1/pub", UpdateSource{TvlProtocol::pFTP, "127.0.0.1/pub", 0}},
        {"file:///srv/vellum/", UpdateSource{TvlProtocol::pFILE, "/srv/vellum/", 0}},
        {"file://server/share/", std::nullopt},
        {"http:///no-host/", std::nullopt},
        {"127.0.0.1/upd/", std::nullopt},
        {"gopher://127.0.0.1/", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto source = manager::ParseUpdateUrl(c.url);
        ASSERT_EQ(source.has_value(), c.expected.has_value());
        if (!source)
            continue;
        EXPECT_EQ(source->protocol, c.expected->protocol);
        EXPECT_EQ(source->path, c.expected->path);
        EXPECT_EQ(source->port, c.expected->port);
    }
}

TEST(UpdateUrlTest, TheEnvironmentComesFirstThenTheSettingsStoreThenTheBuild)
{
    const auto built = manager::ParseUpdateUrl(manager::BuiltUpdateUrl());
    ASSERT_TRUE(built.has_value()) << "the build's address: " << manager::BuiltUpdateUrl();
    struct Case {
        const char* name;
        const char* env;
        const char* stored;
        std::string expectedPath;
    };
    const Case cases[] = {
        {"environment", "http://127.0.0.1:1/env/", "http://127.0.0.1:1/stored/", "127.0.0.1/env/"},
        {"an unreadable environment value passes", "not an address", "http://127.0.0.1:1/stored/", "127.0.0.1/stored/"},
        {"settings store", nullptr, "http://127.0.0.1:1/stored/", "127.0.0.1/stored/"},
        {"build", nullptr, nullptr, built->path},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(platform::SettingsFilePath());
        if (c.stored)
            platform::WriteSetting(manager::kOptionsKey, "UpdateURL", c.stored);
        ScopedEnv env("VELLUM_UPDATE_URL", c.env);
        EXPECT_EQ(manager::ManagerUpdateSource().path, c.expectedPath);
    }
    fs::remove(platform::SettingsFilePath());
}

// The program folder is the user's own by its owner, its mode and its place, not by whether it can
// be written: the superuser can write anywhere and owns no program folder.
TEST(OwnProgramFolderTest, OnlyAFolderOfTheUsersOwnThatNoOneElseCanWrite)
{
    TempFolder scratch;
    WriteFile(scratch.file("file"), "x");
    const mode_t modes[] = {0700, 0755, 0775, 0757, 0500};
    for (mode_t mode : modes)
        fs::create_directory(scratch.file("m" + std::to_string(mode)));
    struct Case {
        std::string folder;
        mode_t mode;  // 0: left as it is
        bool own;     // for a user other than the superuser
    };
    const Case cases[] = {
        {scratch.file("m448"), 0700, true},
        {scratch.file("m493"), 0755, true},
        {scratch.file("m509"), 0775, false},  // the group may write it
        {scratch.file("m495"), 0757, false},  // anyone may write it
        {scratch.file("m320"), 0500, false},  // not writable
        {scratch.file("missing"), 0, false},
        {scratch.file("file"), 0, false},
        {"relative/folder", 0, false},
        {"/usr/bin", 0, false},
        {"/", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        if (c.mode)
            ::chmod(c.folder.c_str(), c.mode);
        EXPECT_EQ(manager::IsOwnProgramFolder(c.folder), c.own && ::geteuid() != 0);
    }
    for (mode_t mode : modes)
        fs::permissions(scratch.file("m" + std::to_string(mode)), fs::perms::owner_all);
}

TEST(OwnProgramFolderTest, AFolderOfAnotherUserIsNotOurs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a folder to another user needs the superuser";
    // As the superuser: every folder is refused, whoever owns it; the folders of other users are
    // refused for them by the case above.
    TempFolder scratch;
    fs::create_directory(scratch.file("theirs"));
    ASSERT_EQ(::chown(scratch.file("theirs").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(manager::IsOwnProgramFolder(scratch.file("theirs")));
    EXPECT_FALSE(manager::IsOwnProgramFolder(scratch.path()));
}

// Where the manager makes its output folders when nothing moves it: its program folder only when
// that is its own; so never, for the superuser.
TEST(OwnProgramFolderTest, TheManagersFolderIsItsProgramFolderOnlyWhenThatIsItsOwn)
{
    ScopedEnv appDir("VELLUM_APP_DIR", nullptr);
    const fs::path programFolder = fs::path(platform::ExecutablePath()).parent_path();
    const fs::path dataFolder = fs::path(std::getenv("XDG_DATA_HOME")) / "vellum";
    EXPECT_EQ(manager::ManagerFolder(), manager::IsOwnProgramFolder(programFolder) ? programFolder : dataFolder);
    if (::geteuid() == 0) {
        EXPECT_EQ(manager::ManagerFolder(), dataFolder) << "the superuser's manager writes nothing beside its program";
    }
}

TEST(UpdateUrlTest, TheShippedAddressIsHttps)
{
    const auto built = manager::ParseUpdateUrl(manager::BuiltUpdateUrl());
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->protocol, TvlProtocol::pHTTPS) << manager::BuiltUpdateUrl();
}

// A listening socket on 127.0.0.1 whose connections the kernel accepts and nobody answers; closing
// it resets them.
class SilentServer {
public:
    SilentServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            ADD_FAILURE() << "no listening socket";
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { Close(); }
    int Port() const { return port_; }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST_F(OptionsTest, TheWindowAnswersWhileTheStartUpCheckWaitsOnAServerThatNeverReplies)
{
    SilentServer silent;
    PointAt("http://127.0.0.1:" + std::to_string(silent.Port()) + "/mgr/");
    manager::TForm1& form = Open();
    bool checking = false;
    int pageShown = -1;
    // While the check waits: a click on the About link, and what the window shows then.
    auto* clicker = new QTimer(&form);
    QObject::connect(clicker, &QTimer::timeout, [&] {
        if (!form.tqVellum().Job().CheckInProgress())
            return;
        clicker->stop();
        checking = true;
        ClickLink(11);
        pageShown = form.CurrentPage();
        silent.Close();  // the check may end now
    });
    clicker->start(50);
    QTest::qWait(300);  // the component's start-up tick first: it clears the log
    form.Timer1().setInterval(20);

    ASSERT_TRUE(WaitFor([&] { return pageShown != -1 && !form.tqVellum().Job().CheckInProgress(); }, 20000));
    EXPECT_TRUE(checking);
    EXPECT_EQ(pageShown, 11);
    EXPECT_TRUE(prompter.asked.empty()) << "a start-up check that fails is silent";
}

// Without the maker's key, or in a folder that is not the user's own, a check reports a newer
// version with a note, in a message with OK only, and downloads nothing; the options page says so
// beforehand. With the key in the user's own folder the usual question is asked.
TEST_F(OptionsTest, ACheckThatMayNotInstallReportsANewerVersionAndDownloadsNothing)
{
    using manager::SelfUpdateMode;
    struct Case {
        const char* what;
        bool keyed;
        bool ownFolder;
        SelfUpdateMode mode;
    };
    const Case cases[] = {
        {"no key, own folder", false, true, SelfUpdateMode::NoMakerKey},
        {"no key, installed", false, false, SelfUpdateMode::NoMakerKey},
        {"key, installed", true, false, SelfUpdateMode::NotOwnFolder},
        {"key, own folder", true, true, SelfUpdateMode::Install},
    };
    const sign::PrivateKey maker = sign::GenerateKey();
    const std::string key = sign::PublicKeyLine(sign::PublicKeyOf(maker));
    Publish("1.02.00");
    {
        // Signed, so that only the state of the copy decides what a keyed one does.
        TempFolder local;
        WriteFile(local.file("update_01.inf"), ReadFile(servers.DocumentRoot() / (folder + "update_01.inf")));
        WriteFile(local.file("notes.txt"), "notes");
        sign::SignServerFile(local.file("update_01.inf"), local.path().string(), maker);
        servers.PutFile(folder + "update_01.inf.sig", ReadFile(sign::SignaturePath(local.file("update_01.inf"))));
        servers.PutFile(folder + "update_01.inf.ts", ReadFile(sign::TimestampPath(local.file("update_01.inf"))));
    }
    Store("CheckUpdates", "0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.asked.clear();
        prompter.messageAnswers = {platform::MsgResult::No};  // the usual question is declined
        manager::TForm1& form = Open();
        QTest::qWait(300);  // the component's start-up tick first: it clears the log
        form.tqVellum().SetPublicKey(c.keyed ? key : "");
        form.SetOwnFilesWritable([&c] { return c.ownFolder; });
        ClickLink(9);
        EXPECT_EQ(Find<QLabel>("lSelfUpdate")->text().toStdString(), manager::OptionsPageNote(c.mode));
        Click(Find<QPushButton>("Button1"));

        ASSERT_EQ(prompter.asked.size(), 1u);
        const auto& told = prompter.asked[0];
        EXPECT_EQ(told.title, "Vellum");
        if (c.mode == SelfUpdateMode::Install) {
            EXPECT_EQ(told.buttons, platform::MsgButtons::YesNo);
            EXPECT_EQ(told.text, "A newer version of this software was released.\rA better manager.\r"
                                 "Do you want to update your version with the latest one?");
            continue;
        }
        EXPECT_EQ(told.buttons, platform::MsgButtons::Ok) << "nothing to agree to";
        EXPECT_EQ(told.text, "A newer version of this software was released.\rA better manager.\r" +
                                 manager::CheckOnlyNote(c.mode));
        EXPECT_TRUE(servers.HttpLog("/" + folder + "files/").empty()) << "no download";
        EXPECT_FALSE(fs::exists(form.tqVellum().Job().InstallInfoPath()));
        EXPECT_FALSE(fs::exists(platform::GetTempDir() + "updater.exe"));
        EXPECT_EQ(platform::ReadSetting(EngineRegistryKey("Vellum Manager", "update_01.inf"), "CheckedVersion"), "")
            << "offered again next time";
        EXPECT_EQ(form.tqVellum().Msg(msgAskUpdate), "Do you want to update your version with the latest one?");
        EXPECT_EQ(fs::exists(platform::AppDir() + "vl.log"), c.ownFolder) << "no log in a folder not ours";
        fs::remove(platform::AppDir() + "vl.log");
    }
    EXPECT_NE(manager::CheckOnlyNote(SelfUpdateMode::NoMakerKey).find(manager::ManagerUpdateUrl()), std::string::npos)
        << "says where to get the new version";
}

// The manager's own update installs into the manager's folder only: a signed update whose file
// goes to another target folder (the system drive with a sub-folder leading anywhere) is refused
// before anything is downloaded.
TEST_F(OptionsTest, ASignedUpdateOfTheManagerIsRefusedWhenAFileWouldLandOutsideItsFolder)
{
    TempFolder drive;
    ScopedEnv systemDrive("SystemDrive", drive.path().c_str());
    const sign::PrivateKey key = sign::GenerateKey();
    struct Case {
        const char* what;
        TvlTargetDir target;
        const char* subDir;
        bool refused;
    };
    const Case cases[] = {
        {"system drive", TvlTargetDir::tdSystemDrive, "home/user/.config/autostart", true},
        {"temporary folder", TvlTargetDir::tdTempDir, "", true},
        {"application folder", TvlTargetDir::tdApp, "doc", false},
    };
    Store("CheckUpdates", "0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder local;
        WriteFile(local.file("notes.txt"), "notes");
        TvlServer server;
        server.Protocol = "http:";
        server.FilePath = "127.0.0.1/" + folder + "files/";
        server.Port = servers.HttpPort();
        server.VersionNumber = "1.02.00";
        server.VersionDate = "2006-11-01 10:00:00";
        server.UpgradeMsg = "A better manager.";
        auto& file = server.ServerFiles.Add();
        file.FileName = "notes.txt";
        file.FileSize = 5;
        file.TargetDir = c.target;
        file.SubDir = c.subDir;
        const std::string info = local.file("update_01.inf");
        platform::SaveModelFile(info, server);
        sign::SignServerFile(info, local.path().string(), key);
        servers.PutFile(folder + "update_01.inf", ReadFile(info));
        servers.PutFile(folder + "update_01.inf.sig", ReadFile(sign::SignaturePath(info)));
        servers.PutFile(folder + "update_01.inf.ts", ReadFile(sign::TimestampPath(info)));
        servers.PutFile(folder + "files/notes.txt", "notes");
        fs::remove(platform::AppDir() + "vl.log");

        prompter.asked.clear();
        prompter.messageAnswers = {platform::MsgResult::Yes, platform::MsgResult::Cancel};  // update; no restart
        const size_t fetchedBefore = servers.HttpLog("/" + folder + "files/").size();
        fs::remove(platform::SettingsFilePath());
        Store("CheckUpdates", "0");
        manager::TForm1& form = Open();
        QTest::qWait(300);  // the component's start-up tick first: it clears the log
        form.tqVellum().SetPublicKey(sign::PublicKeyLine(sign::PublicKeyOf(key)));
        form.SetOwnFilesWritable([] { return true; });
        ClickLink(9);
        Click(Find<QPushButton>("Button1"));

        const std::string log = ReadFile(platform::AppDir() + "vl.log");
        const bool refused = log.find("Update refused. The server information names a target folder outside the "
                                      "application folder for file: notes.txt") != std::string::npos;
        EXPECT_EQ(refused, c.refused) << log;
        if (c.refused) {
            EXPECT_EQ(servers.HttpLog("/" + folder + "files/").size(), fetchedBefore) << "nothing downloaded";
        }
        EXPECT_FALSE(fs::exists(drive.file(std::string(c.subDir) + "/notes.txt")));
        window.reset();
    }
}

}  // namespace
}  // namespace vellum::test
