// The deployment check against nginx and the FTP server on 127.0.0.1: a signed update deployed
// as the instructions say, then changed on the server in one way at a time; and the check's
// exit status when run as vlstream check-deployment.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "deploy/DeploymentCheck.h"
#include "deploy/ProjectSigning.h"
#include "model/Scramble.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "platform/IniFile.h"
#include "platform/ModelFile.h"
#include "servers/TestServers.h"
#include "sign/Keys.h"
#include "sign/UpdateFolder.h"
#include "support/TempFolder.h"
#include "tools/RunVlstream.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::SharedServers;
using test::TempFolder;
using test::TestServers;
using test::WriteFile;

// A project whose one entry app_01.inf lists app.bin and lib\core.dll, signed, with its local
// folder release/; put on the server at `serverFolder` exactly as the instructions say.
class DeploymentCheckTest : public ::testing::Test {
public:
    void SetUp() override
    {
        static int count = 0;
        serverFolder = "deploy" + std::to_string(++count) + "/";
        fs::create_directories(folder.path() / "release/lib");
        WriteFile(folder.path() / "release/app.bin", "the program, version 2");
        WriteFile(folder.path() / "release/lib/core.dll", "the library, version 2");
        fs::create_directories(out);
    }

    // The entry and the update it describes, over HTTP (with a login below /auth/) or FTP.
    // `moveEntry` may point the entry elsewhere before vl.inf is saved.
    void Deploy(const std::string& protocol = "http:", bool login = false, const std::string& password = "",
                const std::function<void(TInfoFile&)>& moveEntry = {})
    {
        const TestServers& servers = SharedServers();
        const bool ftp = protocol == "ftp:";
        const int port = ftp ? servers.FtpPort() : servers.HttpPort();
        // nginx's /auth/ location serves the files below auth/ of its folder.
        place = std::string(login && !ftp ? "auth/" : "") + serverFolder;

        TvlClient client;
        TInfoFile& entry = client.InfoFiles.Add();
        entry.FileName = "app_01.inf";
        entry.URLPrefix = protocol;
        entry.URL = "127.0.0.1/" + place;
        entry.Port = port;
        entry.Login = login;
        entry.UserName = ftp ? TestServers::kFtpUser : TestServers::kHttpUser;
        entry.Password = ScrambleText(password);
        if (moveEntry)
            moveEntry(entry);
        platform::SaveModelFile(out + "vl.inf", client);

        TvlServer server;
        server.Protocol = protocol;
        server.FilePath = "127.0.0.1/" + place + "files/";
        server.Port = port;
        server.Login = login;
        server.UserID = entry.UserName;
        server.Password = entry.Password;
        server.VersionNumber = "2.0";
        server.ServerFiles.Add().FileName = "app.bin";
        server.ServerFiles.Add().FileName = "lib\\core.dll";
        platform::SaveModelFile(out + "app_01.inf", server);
        sign::SignServerFile(out + "app_01.inf", folder.file("release"), sign::GenerateKey());

        const std::string project = Project();
        platform::WriteIniValue(project, "Directory", "Path", out);
        platform::WriteIniValue(project, "Directory", "ClientFile", "vl.inf");
        deploy::WriteSigningOn(project, true);
        deploy::WriteLocalFolder(project, "app_01.inf", folder.file("release"));

        for (const auto& [local, remote] : std::vector<std::pair<std::string, std::string>>{
                 {out + "app_01.inf", "app_01.inf"},
                 {out + "app_01.inf.sig", "app_01.inf.sig"},
                 {folder.file("release/app.bin"), "files/app.bin"},
                 {folder.file("release/lib/core.dll"), "files/lib/core.dll"}})
            Put(remote, ReadFile(local), ftp);
    }

    void Put(const std::string& remote, const std::string& bytes, bool ftp = false) const
    {
        if (ftp)
            SharedServers().PutFtpFile(place + remote, bytes);
        else
            SharedServers().PutFile(place + remote, bytes);
    }
    void Remove(const std::string& remote) const { fs::remove(SharedServers().DocumentRoot() / place / remote); }

    std::string Project() const { return folder.file("app.dat"); }

    // "file: status" per row, in the table's order.
    std::vector<std::string> Check() const
    {
        TvlClient client;
        const deploy::DeploymentSetup setup = deploy::ReadDeploymentProject(Project(), client);
        std::vector<std::string> rows;
        for (const deploy::DeploymentRow& row : deploy::CheckDeployment(client.InfoFiles, setup))
            rows.push_back(row.file + ": " + row.status);
        return rows;
    }

    TempFolder folder;
    std::string out = folder.file("out") + "/";
    std::string serverFolder;
    std::string place;  // where the files lie below the server's folder
};

TEST_F(DeploymentCheckTest, ACorrectDeploymentIsOkRowByRowOverHttpAndFtp)
{
    for (const char* protocol : {"http:", "ftp:"}) {
        SCOPED_TRACE(protocol);
        SetUp();
        const bool ftp = std::string(protocol) == "ftp:";
        // The FTP server asks every user for the login; nginx has the same files open and behind it.
        Deploy(protocol, ftp, ftp ? TestServers::kFtpPassword : "");
        EXPECT_EQ(Check(), (std::vector<std::string>{"app_01.inf: ok", "app_01.inf.sig: ok", "app.bin: ok",
                                                     "lib\\core.dll: ok"}));
    }
}

TEST_F(DeploymentCheckTest, EachWrongFileIsItsOwnRow)
{
    struct Case {
        const char* what;
        void (*change)(const DeploymentCheckTest&);
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"an update file not uploaded", [](const DeploymentCheckTest& t) { t.Remove("files/lib/core.dll"); },
         {"app_01.inf: ok", "app_01.inf.sig: ok", "app.bin: ok", "lib\\core.dll: missing"}},
        {"the signature not uploaded", [](const DeploymentCheckTest& t) { t.Remove("app_01.inf.sig"); },
         {"app_01.inf: ok", "app_01.inf.sig: missing", "app.bin: ok", "lib\\core.dll: ok"}},
        {"an old file of the same size", [](const DeploymentCheckTest& t) { t.Put("files/app.bin", "the program, version 1"); },
         {"app_01.inf: ok", "app_01.inf.sig: ok", "app.bin: differs", "lib\\core.dll: ok"}},
        {"a longer file", [](const DeploymentCheckTest& t) { t.Put("files/app.bin", std::string(100000, 'x')); },
         {"app_01.inf: ok", "app_01.inf.sig: ok", "app.bin: differs", "lib\\core.dll: ok"}},
        {"a shorter file", [](const DeploymentCheckTest& t) { t.Put("files/app.bin", "short"); },
         {"app_01.inf: ok", "app_01.inf.sig: ok", "app.bin: differs", "lib\\core.dll: ok"}},
        {"the server file of another build", [](const DeploymentCheckTest& t) { t.Put("app_01.inf", "TPF0 something else"); },
         {"app_01.inf: differs", "app_01.inf.sig: ok", "app.bin: ok", "lib\\core.dll: ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Deploy();
        c.change(*this);
        EXPECT_EQ(Check(), c.rows);
    }
}

TEST_F(DeploymentCheckTest, ADifferenceSaysWhatDiffers)
{
    Deploy();
    Put("files/app.bin", "short");
    TvlClient client;
    const deploy::DeploymentSetup setup = deploy::ReadDeploymentProject(Project(), client);
    const auto rows = deploy::CheckDeployment(client.InfoFiles, setup);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].location, "http://127.0.0.1/" + serverFolder + "files/app.bin");
    EXPECT_EQ(rows[2].detail, "5 bytes on the server, 22 here");
}

TEST_F(DeploymentCheckTest, AWrongLoginIsTheServersAnswerNotADialog)
{
    Deploy("http:", true, "not-the-password");
    const std::vector<std::string> rows = Check();
    ASSERT_EQ(rows.size(), 4u);
    for (const std::string& row : rows) {
        EXPECT_EQ(row.find(": ok"), std::string::npos) << row;
        EXPECT_NE(row.find("401"), std::string::npos) << row;
    }
    // The right login reaches the same files.
    Deploy("http:", true, TestServers::kHttpPassword);
    EXPECT_EQ(Check(), (std::vector<std::string>{"app_01.inf: ok", "app_01.inf.sig: ok", "app.bin: ok",
                                                 "lib\\core.dll: ok"}));
}

TEST_F(DeploymentCheckTest, PublishersSideGapsAreRowsToo)
{
    Deploy();
    fs::remove(folder.file("release/app.bin"));
    platform::WriteIniValue(Project(), "LocalFolders", "app_01.inf", "");
    const std::vector<std::string> rows = Check();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2], "app.bin: no local folder is set for app_01.inf");

    deploy::WriteLocalFolder(Project(), "app_01.inf", folder.file("release"));
    EXPECT_EQ(Check()[2].rfind("app.bin: no local copy: ", 0), 0u);
}

TEST_F(DeploymentCheckTest, TheCommandExitsZeroOnlyWhenEveryRowIsOk)
{
    Deploy();
    const test::Result good = test::Vlstream(folder, {"check-deployment", Project()});
    EXPECT_EQ(good.exitCode, 0) << good.out << good.err;
    EXPECT_NE(good.out.find("ok       lib\\core.dll"), std::string::npos) << good.out;

    Remove("files/app.bin");
    const test::Result bad = test::Vlstream(folder, {"check-deployment", Project()});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.out.find("missing  app.bin"), std::string::npos) << bad.out;

    const test::Result none = test::Vlstream(folder, {"check-deployment", folder.file("nothing.dat")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("No project file"), std::string::npos) << none.err;
}

// A server alternating its statuses gets a few requests per file, and the command ends.
TEST_F(DeploymentCheckTest, AServerAlternatingItsStatusesDoesNotHoldTheCommand)
{
    const TestServers& servers = SharedServers();
    // The odd server answers every path below /cycle/deployloop/401/404/ with 401 and 404 in turn.
    Deploy("http:", true, "password", [&](TInfoFile& entry) {
        entry.URL = "127.0.0.1/cycle/deployloop/401/404";
        entry.Port = servers.OddPort();
    });
    const auto start = std::chrono::steady_clock::now();
    const test::Result run = test::Vlstream(folder, {"check-deployment", Project()});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    // app_01.inf: 401, 404, 401; its signature: 404, 401, 404.
    EXPECT_EQ(servers.OddLog("/cycle/deployloop/").size(), 6u);
}

}  // namespace
}  // namespace vellum
