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
#include "manager/SelfUpdate.h"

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

TEST(OwnFilesTest, OnlyAFolderThatCanBeWrittenIsTheManagersToReplace)
{
    TempFolder scratch;
    WriteFile(scratch.file("file"), "x");
    fs::create_directory(scratch.file("locked"));
    fs::permissions(scratch.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(manager::OwnFilesWritable(scratch.path().string()));
    EXPECT_FALSE(manager::OwnFilesWritable(scratch.file("missing")));
    EXPECT_FALSE(manager::OwnFilesWritable(scratch.file("file")));
    if (::geteuid() != 0) {  // the superuser writes into any folder
        EXPECT_FALSE(manager::OwnFilesWritable(scratch.file("locked")));
    }
    fs::permissions(scratch.file("locked"), fs::perms::owner_all);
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

TEST_F(OptionsTest, ACopyThatCannotReplaceItsFilesReportsANewerVersionAndDownloadsNothing)
{
    Publish("1.02.00");
    Store("CheckUpdates", "0");
    manager::TForm1& form = Open();
    form.SetOwnFilesWritable([] { return false; });
    ClickLink(9);
    Click(Find<QPushButton>("Button1"));

    ASSERT_EQ(prompter.asked.size(), 1u);
    const auto& told = prompter.asked[0];
    EXPECT_EQ(told.buttons, platform::MsgButtons::Ok) << "nothing to agree to";
    EXPECT_EQ(told.title, "Vellum");
    EXPECT_EQ(told.text, "A newer version of this software was released.\rA better manager.\r" +
                             manager::PackageManagerNote());
    EXPECT_TRUE(servers.HttpLog("/" + folder + "files/").empty()) << "no download";
    EXPECT_FALSE(fs::exists(form.tqVellum().Job().InstallInfoPath()));
    EXPECT_FALSE(fs::exists(platform::GetTempDir() + "updater.exe"));
    EXPECT_EQ(platform::ReadSetting(EngineRegistryKey("Vellum Manager", "update_01.inf"), "CheckedVersion"), "")
        << "offered again next time";
    EXPECT_EQ(form.tqVellum().Msg(msgAskUpdate), "Do you want to update your version with the latest one?");

    // A copy that can replace its files asks the usual question (declined here).
    form.SetOwnFilesWritable([] { return true; });
    Click(Find<QPushButton>("Button1"));
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_EQ(prompter.asked[1].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(prompter.asked[1].text, "A newer version of this software was released.\rA better manager.\r"
                                      "Do you want to update your version with the latest one?");
}

}  // namespace
}  // namespace vellum::test
