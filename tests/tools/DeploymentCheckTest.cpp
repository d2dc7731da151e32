// The deployment check against nginx and the FTP server on 127.0.0.1: a signed update deployed
// as the instructions say, then changed on the server in one way at a time; and the check's
// exit status when run as vlstream check-deployment.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "deploy/DeploymentCheck.h"
#include "deploy/PublishedPatches.h"
#include "deploy/ReleaseHistory.h"
#include "deploy/ProjectSigning.h"
#include "model/Errors.h"
#include "model/Scramble.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "platform/IniFile.h"
#include "platform/SaveModelFile.h"
#include "servers/TestServers.h"
#include "sign/Keys.h"
#include "sign/Rollout.h"
#include "sign/UpdateFolder.h"
#include "support/TempFolder.h"
#include "tools/RunVlstream.h"
#include "tools/SlowDeployment.h"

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
        sign::SignServerFile(out + "app_01.inf", folder.file("release"), key);
        sign::WritePublicKey(out + "vl.pub", sign::PublicKeyOf(key));

        const std::string project = Project();
        platform::WriteIniValue(project, "Directory", "Path", out);
        platform::WriteIniValue(project, "Directory", "ClientFile", "vl.inf");
        deploy::WriteSigningOn(project, true);
        deploy::WriteLocalFolder(project, "app_01.inf", folder.file("release"));

        for (const auto& [local, remote] : std::vector<std::pair<std::string, std::string>>{
                 {out + "app_01.inf", "app_01.inf"},
                 {out + "app_01.inf.sig", "app_01.inf.sig"},
                 {out + "app_01.inf.ts", "app_01.inf.ts"},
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
    sign::PrivateKey key = sign::GenerateKey();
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
        EXPECT_EQ(Check(), (std::vector<std::string>{"app_01.inf: ok", "app_01.inf.sig: ok", "app_01.inf.ts: ok", "app.bin: ok",
                                                     "lib\\core.dll: ok"}));
    }
}

// Every file of the check from one server over one connection (one FTP control connection),
// a file missing on the server included.
TEST_F(DeploymentCheckTest, EveryFileGoesOverOneConnectionPerServer)
{
    for (const char* protocol : {"http:", "ftp:"}) {
        SCOPED_TRACE(protocol);
        SetUp();
        const bool ftp = std::string(protocol) == "ftp:";
        const std::size_t ftpConnections = SharedServers().FtpLog("FTP session opened").size();
        Deploy(protocol, ftp, ftp ? TestServers::kFtpPassword : "");
        if (!ftp)
            Remove("app_01.inf.sig");
        EXPECT_EQ(Check(), (std::vector<std::string>{"app_01.inf: ok",
                                                     ftp ? "app_01.inf.sig: ok" : "app_01.inf.sig: missing",
                                                     "app_01.inf.ts: ok", "app.bin: ok", "lib\\core.dll: ok"}));
        if (ftp) {
            EXPECT_EQ(SharedServers().FtpLog("FTP session opened").size(), ftpConnections + 1);
            continue;
        }
        // The missing signature is asked for twice.
        const auto requests = SharedServers().HttpLog("/" + serverFolder, 6);
        ASSERT_EQ(requests.size(), 6u);
        for (const std::string& line : requests)
            EXPECT_EQ(line.substr(line.rfind(" conn=")), requests[0].substr(requests[0].rfind(" conn="))) << line;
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
         {"app_01.inf: ok", "app_01.inf.sig: ok", "app_01.inf.ts: ok", "app.bin: ok", "lib\\core.dll: missing"}},
        {"the signature not uploaded", [](const DeploymentCheckTest& t) { t.Remove("app_01.inf.sig"); },
         {"app_01.inf: ok", "app_01.inf.sig: missing", "app_01.inf.ts: ok", "app.bin: ok", "lib\\core.dll: ok"}},
        {"the timestamp not uploaded", [](const DeploymentCheckTest& t) { t.Remove("app_01.inf.ts"); },
         {"app_01.inf: ok", "app_01.inf.sig: ok", "app_01.inf.ts: missing", "app.bin: ok", "lib\\core.dll: ok"}},
        {"an old file of the same size", [](const DeploymentCheckTest& t) { t.Put("files/app.bin", "the program, version 1"); },
         {"app_01.inf: ok", "app_01.inf.sig: ok", "app_01.inf.ts: ok", "app.bin: differs", "lib\\core.dll: ok"}},
        {"a longer file", [](const DeploymentCheckTest& t) { t.Put("files/app.bin", std::string(100000, 'x')); },
         {"app_01.inf: ok", "app_01.inf.sig: ok", "app_01.inf.ts: ok", "app.bin: differs", "lib\\core.dll: ok"}},
        {"a shorter file", [](const DeploymentCheckTest& t) { t.Put("files/app.bin", "short"); },
         {"app_01.inf: ok", "app_01.inf.sig: ok", "app_01.inf.ts: ok", "app.bin: differs", "lib\\core.dll: ok"}},
        {"the server file of another build", [](const DeploymentCheckTest& t) { t.Put("app_01.inf", "TPF0 something else"); },
         {"app_01.inf: differs", "app_01.inf.sig: ok", "app_01.inf.ts: ok", "app.bin: ok", "lib\\core.dll: ok"}},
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
    ASSERT_EQ(rows.size(), 5u);
    // The port is part of the place: a location without it names another server.
    EXPECT_EQ(rows[3].location, "http://127.0.0.1:" + std::to_string(SharedServers().HttpPort()) + "/" + serverFolder +
                                    "files/app.bin");
    EXPECT_EQ(rows[3].detail, "5 bytes on the server, 22 here");
}

// A release with patches: the patch list beside the server information file and every patch and
// compressed file it names beside the update's files are rows of their own.
TEST_F(DeploymentCheckTest, ThePatchListAndTheFilesItNamesAreRows)
{
    Deploy();
    const sign::PrivateKey publisherKey = sign::GenerateKey();
    sign::WritePublicKey(out + "vl.pub", sign::PublicKeyOf(publisherKey));
    // Versions 2.0 and 2.1 signed with the history: a program that patches, a library that compresses.
    std::string program;
    for (int i = 0; i < 3000; ++i)
        program += std::to_string(i * 7919 % 10007) + ",";
    for (const char* version : {"2.0", "2.1"}) {
        WriteFile(folder.path() / "release/app.bin", program + version);
        WriteFile(folder.path() / "release/lib/core.dll", std::string(5000, 'c'));
        TvlServer server;
        server.LoadFromFile(out + "app_01.inf");
        server.VersionNumber = version;
        platform::SaveModelFile(out + "app_01.inf", server);
        sign::SignServerFile(out + "app_01.inf", folder.file("release"), publisherKey);
        deploy::RecordRelease(out + "app_01.inf", folder.file("release"), publisherKey, folder.file("releases"), 5);
    }
    const auto list = deploy::ReadPatchList(out + "app_01.inf", sign::PublicKeyOf(publisherKey));
    ASSERT_TRUE(list);
    const std::vector<std::string> made = deploy::PatchListFiles(*list);
    ASSERT_EQ(made.size(), 3u);  // both compressed, the program patched from 2.0
    for (const char* name : {"app_01.inf", "app_01.inf.sig", "app_01.inf.ts", "app_01.inf.patches"})
        Put(name, ReadFile(out + name));
    for (std::string name : {std::string("app.bin"), std::string("lib\\core.dll"), made[0], made[1], made[2]}) {
        const std::string local = sign::LocalFilePath(folder.file("release"), name);
        std::replace(name.begin(), name.end(), '\\', '/');
        Put("files/" + name, ReadFile(local));
    }
    std::vector<std::string> expected = {"app_01.inf: ok", "app_01.inf.sig: ok", "app_01.inf.ts: ok",
                                         "app_01.inf.patches: ok", "app.bin: ok", "lib\\core.dll: ok"};
    for (const std::string& name : made)
        expected.push_back(name + ": ok");
    EXPECT_EQ(Check(), expected);

    // A patch not uploaded.
    std::string patch = made[2];
    ASSERT_TRUE(patch.ends_with(".vlpatch")) << patch;
    Remove("files/" + patch);
    expected.back() = patch + ": missing";
    EXPECT_EQ(Check(), expected);

    // A list the product's vl.pub does not verify names no file to check.
    sign::WritePublicKey(out + "vl.pub", sign::PublicKeyOf(sign::GenerateKey()));
    const std::vector<std::string> rows = Check();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_TRUE(rows[3].starts_with("app_01.inf.patches: ")) << rows[3];
    EXPECT_EQ(rows[3].find(": ok"), std::string::npos) << rows[3];
}

TEST_F(DeploymentCheckTest, AWrongLoginIsTheServersAnswerNotADialog)
{
    Deploy("http:", true, "not-the-password");
    const std::vector<std::string> rows = Check();
    ASSERT_EQ(rows.size(), 5u);
    for (const std::string& row : rows) {
        EXPECT_EQ(row.find(": ok"), std::string::npos) << row;
        EXPECT_NE(row.find("401"), std::string::npos) << row;
    }
    // The right login reaches the same files.
    Deploy("http:", true, TestServers::kHttpPassword);
    EXPECT_EQ(Check(), (std::vector<std::string>{"app_01.inf: ok", "app_01.inf.sig: ok", "app_01.inf.ts: ok", "app.bin: ok",
                                                 "lib\\core.dll: ok"}));
}

TEST_F(DeploymentCheckTest, PublishersSideGapsAreRowsToo)
{
    Deploy();
    fs::remove(folder.file("release/app.bin"));
    platform::WriteIniValue(Project(), "LocalFolders", "app_01.inf", "");
    const std::vector<std::string> rows = Check();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3], "app.bin: no local folder is set for app_01.inf");

    deploy::WriteLocalFolder(Project(), "app_01.inf", folder.file("release"));
    EXPECT_EQ(Check()[3].rfind("app.bin: no local copy: ", 0), 0u);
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

// The signature's row tells the release's share and halt as the publisher's copy says them; a
// share changed here and not uploaded yet makes that row differ.
TEST_F(DeploymentCheckTest, TheSignatureRowTellsTheReleasesRollout)
{
    struct Case {
        const char* what;
        sign::Rollout rollout;
        bool uploaded;
        std::string status;
        std::string rolloutText;
    };
    const Case cases[] = {
        {"out to everyone", {}, true, "ok", "Rollout: 100%"},
        {"a tenth", {1000, false}, true, "ok", "Rollout: 10%"},
        {"halted", {1000, true}, true, "ok", "Rollout: halted at 10%"},
        {"halted here, not on the server yet", {50, true}, false, "differs", "Rollout: halted at 0.5%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Deploy();
        sign::SetRollout(out + "app_01.inf", key, {}, c.rollout);
        if (c.uploaded) {
            Put("app_01.inf.sig", ReadFile(out + "app_01.inf.sig"));
            Put("app_01.inf.ts", ReadFile(out + "app_01.inf.ts"));
        }
        TvlClient client;
        const deploy::DeploymentSetup setup = deploy::ReadDeploymentProject(Project(), client);
        const auto rows = deploy::CheckDeployment(client.InfoFiles, setup);
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[1].file + ": " + rows[1].status, "app_01.inf.sig: " + c.status);
        EXPECT_EQ(rows[1].rollout, c.rolloutText);
        for (const std::size_t other : {0u, 2u, 3u, 4u})
            EXPECT_EQ(rows[other].rollout, "") << rows[other].file;
    }

    // vlstream prints it on the signature's line.
    const test::Result shown = test::Vlstream(folder, {"check-deployment", Project()});
    const std::size_t line = shown.out.find("differs  app_01.inf.sig  http://");
    ASSERT_NE(line, std::string::npos) << shown.out;
    const std::string sigLine = shown.out.substr(line, shown.out.find('\n', line) - line);
    EXPECT_TRUE(sigLine.ends_with(" here; Rollout: halted at 0.5%)")) << sigLine;

    // A vl.pub that the release does not verify against: its rollout is not known, and the row says why.
    sign::WritePublicKey(out + "vl.pub", sign::PublicKeyOf(sign::GenerateKey()));
    TvlClient client;
    const deploy::DeploymentSetup setup = deploy::ReadDeploymentProject(Project(), client);
    const auto rows = deploy::CheckDeployment(client.InfoFiles, setup);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].rollout.rfind("rollout not known: ", 0), 0u) << rows[1].rollout;
}

// An entry on the beta channel is checked on both files: the stable one its other users read, and
// the beta one beside it, which was signed for beta.
TEST_F(DeploymentCheckTest, AnEntryOnAChannelIsCheckedOnItsStableAndItsChannelsFiles)
{
    Deploy();
    fs::copy_file(out + "app_01.inf", out + "app_01-beta.inf");
    sign::ReleaseBinding beta;
    beta.channel = "beta";
    sign::SignServerFile(out + "app_01-beta.inf", folder.file("release"), key, {}, beta);
    deploy::WriteChannel(Project(), "app_01.inf", "beta");
    deploy::WriteLocalFolder(Project(), "app_01-beta.inf", folder.file("release"));
    Put("app_01-beta.inf", ReadFile(out + "app_01-beta.inf"));
    Put("app_01-beta.inf.sig", ReadFile(out + "app_01-beta.inf.sig"));
    EXPECT_EQ(Check(), (std::vector<std::string>{"app_01.inf: ok", "app_01.inf.sig: ok", "app_01.inf.ts: ok",
                                                 "app.bin: ok", "lib\\core.dll: ok", "app_01-beta.inf: ok",
                                                 "app_01-beta.inf.sig: ok", "app_01-beta.inf.ts: missing",
                                                 "app.bin: ok", "lib\\core.dll: ok"}));
}

// The channel kept for an entry in the project file: none is stable, and a project that stays on
// stable gets no line for it.
TEST(ProjectChannels, AreKeptPerEntryAndOnlyWhenNotStable)
{
    TempFolder folder;
    const std::string project = folder.file("app.dat");
    WriteFile(project, "[Directory]\nPath=/x\n");
    const std::string before = ReadFile(project);
    EXPECT_EQ(deploy::ReadChannel(project, "app_01.inf"), "stable");
    deploy::WriteChannel(project, "app_01.inf", "stable");
    EXPECT_EQ(ReadFile(project), before);

    deploy::WriteChannel(project, "app_01.inf", "beta");
    EXPECT_EQ(deploy::ReadChannel(project, "app_01.inf"), "beta");
    EXPECT_EQ(deploy::ReadChannel(project, "app_02.inf"), "stable");
    deploy::WriteChannel(project, "app_01.inf", "stable");
    EXPECT_EQ(deploy::ReadChannel(project, "app_01.inf"), "stable");

    const std::string kept = ReadFile(project);
    for (const char* bad : {"", "be ta", "../beta", "beta\nOn=0"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(deploy::WriteChannel(project, "app_01.inf", bad), VlError);
        EXPECT_EQ(ReadFile(project), kept);
    }
    // A value edited by hand into one no file name may carry reads as stable.
    platform::WriteIniValue(project, "Channels", "app_01.inf", "../x");
    EXPECT_EQ(deploy::ReadChannel(project, "app_01.inf"), "stable");
}

// What a check tells its observer, with the time each row came.
class Recorder : public deploy::DeploymentObserver {
public:
    using Clock = std::chrono::steady_clock;

    void Planned(const std::vector<deploy::DeploymentRow>& rows, std::uint64_t bytes) override
    {
        std::lock_guard lock(mutex);
        for (const auto& row : rows)
            planned.push_back(row.file);
        plannedBytes = bytes;
    }
    void Progress(std::uint64_t bytes) override
    {
        std::lock_guard lock(mutex);
        progress.push_back(bytes);
    }
    void RowDone(std::size_t index, const deploy::DeploymentRow& row) override
    {
        std::lock_guard lock(mutex);
        told.push_back(std::to_string(index) + " " + row.file + ": " + row.status);
        toldAt.push_back(Clock::now());
    }
    bool Cancelled() override { return cancel; }

    std::mutex mutex;
    std::vector<std::string> planned, told;
    std::vector<Clock::time_point> toldAt;
    std::vector<std::uint64_t> progress;
    std::uint64_t plannedBytes = 0;
    std::atomic<bool> cancel{false};
};

double Seconds(Recorder::Clock::duration d) { return std::chrono::duration<double>(d).count(); }

TEST(DeploymentCheckProgress, RowsAndBytesAreToldAsTheyAreDone)
{
    // Two files of 24000 bytes, each sent in 24 pieces 10 and 15 ms apart: about 0.25 and 0.35 s.
    test::SlowDeployment slow(24000, 1000, {"10", "15"});
    Recorder recorder;
    const auto start = Recorder::Clock::now();
    const auto rows = deploy::CheckDeployment(slow.client.InfoFiles, slow.setup, recorder);
    const auto end = Recorder::Clock::now();

    EXPECT_EQ(recorder.planned, (std::vector<std::string>{"app_01.inf", "10", "15"}));
    EXPECT_EQ(recorder.plannedBytes, fs::file_size(slow.out + "app_01.inf") + 2 * 24000);
    EXPECT_EQ(recorder.told, (std::vector<std::string>{"0 app_01.inf: ok", "1 10: ok", "2 15: ok"}));
    ASSERT_EQ(rows.size(), 3u);
    // Each row is told when it is done, not with the last one.
    ASSERT_EQ(recorder.toldAt.size(), 3u);
    EXPECT_GT(Seconds(end - recorder.toldAt[1]), 0.2);
    EXPECT_GT(Seconds(recorder.toldAt[1] - start), 0.15);
    // The bytes rise up to the planned total, within a download too: a row counts its local
    // copy's size, half for reading it here and half for fetching the server's.
    EXPECT_TRUE(std::is_sorted(recorder.progress.begin(), recorder.progress.end()));
    EXPECT_EQ(recorder.progress.back(), recorder.plannedBytes);
    const std::uint64_t localRead = fs::file_size(slow.out + "app_01.inf") + 12000;
    EXPECT_TRUE(std::any_of(recorder.progress.begin(), recorder.progress.end(),
                            [&](std::uint64_t bytes) { return bytes > localRead && bytes < localRead + 12000; }));
}

TEST(DeploymentCheckProgress, ACancelStopsTheCheckWithinATenthOfASecond)
{
    struct Case {
        const char* what;
        bool dripping;
        double within;  // seconds from the cancel to the check's end
    };
    // Bytes dripping in, 50 ms apart (10000 s in all): stopped at the next piece. A server that
    // sent a little and then nothing: the transfer reads no block while it waits on the network,
    // and it looks up from its wait ten times a second.
    const Case cases[] = {
        {"a server that drips", true, 0.1},
        {"a server that has stopped sending", false, 0.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::SlowDeployment slow(2000000, 10, {"50"});
        if (!c.dripping) {
            // The same update, its file on the odd server's /stall/ place.
            TvlServer server;
            server.LoadFromFile(slow.out + "app_01.inf");
            server.FilePath = "127.0.0.1/stall/";
            server.ServerFiles.Item(0).FileName = "100";
            platform::SaveModelFile(slow.out + "app_01.inf", server);
            WriteFile(fs::path(slow.release) / "100", test::PatternBytes(100) + std::string(2000, 'x'));
        }
        Recorder recorder;
        Recorder::Clock::time_point cancelled;
        std::thread cancel([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            cancelled = Recorder::Clock::now();
            recorder.cancel = true;
        });
        const auto rows = deploy::CheckDeployment(slow.client.InfoFiles, slow.setup, recorder);
        const auto end = Recorder::Clock::now();
        cancel.join();
        EXPECT_LT(Seconds(end - cancelled), c.within) << "the check went on after the cancel";
        // The server information file was checked; the file being fetched is no row.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(recorder.told.size(), 1u);
    }
}

TEST_F(DeploymentCheckTest, TheCommandPrintsEachRowWhenItIsDone)
{
    // The update file takes about a second; the server information file's line is out before it.
    test::SlowDeployment slow(20000, 1000, {"50"});
    const std::string project = folder.file("slow.dat");
    platform::WriteIniValue(project, "Directory", "Path", slow.out);
    platform::WriteIniValue(project, "Directory", "ClientFile", "vl.inf");
    platform::SaveModelFile(slow.out + "vl.inf", slow.client);
    deploy::WriteSigningOn(project, false);
    deploy::WriteLocalFolder(project, "app_01.inf", slow.release);

    const std::string command = "timeout 20 " + test::ShellQuoted(VLSTREAM_PATH) + " check-deployment " +
                                test::ShellQuoted(project) + " </dev/null 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::pair<std::string, Recorder::Clock::time_point>> lines;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe))
        lines.emplace_back(line, Recorder::Clock::now());
    const auto end = Recorder::Clock::now();
    EXPECT_EQ(::pclose(pipe), 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first.rfind("ok       app_01.inf  http://127.0.0.1:", 0), 0u) << lines[0].first;
    EXPECT_EQ(lines[1].first.rfind("ok       50          http://127.0.0.1:", 0), 0u) << lines[1].first;
    EXPECT_GT(Seconds(end - lines[0].second), 0.5) << "the first line came only at the end";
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
    // app_01.inf: 401, 404, 401; its signature: 404, 401, 404; its timestamp: 401, 404, 401.
    EXPECT_EQ(servers.OddLog("/cycle/deployloop/").size(), 9u);
}

}  // namespace
}  // namespace vellum
