// What the product's folder remembers and what a run tells: the version record keeps every user of
// the folder from taking an older release; an installation that fails is told in the log and the
// exit status and not fetched again at every start; an update published with its version number
// only is installed once; a setup program in a sub-folder runs; a FileSize of 0 or less is no size.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "AgentFixture.h"
#include "utils/Utils.h"
#include "platform/Settings.h"
#include "sign/Keys.h"
#include "sign/Manifest.h"
#include "sign/Timestamp.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;

// Every file below the temporary folder, as paths relative to it.
Lines TemporaryFiles()
{
    Lines found;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(GetTempDir(), ec))
        if (!entry.is_directory())
            found.push_back(fs::relative(entry.path(), GetTempDir()).string());
    return found;
}

void ClearTemporaryFolder()
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(GetTempDir(), ec))
        fs::remove_all(entry.path(), ec);
}

class InstalledVersionTest : public AgentE2eTest {
protected:
    // Publishes `version` over HTTP, its data.txt holding "<version> data".
    void PublishVersion(const std::string& version, const std::function<void(TvlServer&)>& adjust = {})
    {
        TvlServer server;
        MakeServer(server, "http:");
        server.VersionNumber = version;
        for (int i = 0; i < server.ServerFiles.Count(); ++i)
            server.ServerFiles.Item(i).FileSize = 0;
        if (adjust)
            adjust(server);
        Publish(server, {{"data.txt", version + " data\n"}});
    }
    std::string Data() const { return ContentOf(Dir() + "data.txt"); }
};

TEST_F(InstalledVersionTest, NoUserOfTheFolderTakesAReleaseOlderThanTheHighestInstalled)
{
    PublishVersion("1.02");
    WriteClient();
    AgentRun run = RunAgent({}, "Yes,Ok");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(Data(), "1.02 data\n");
    EXPECT_NE(ContentOf(Dir() + "update_01.ver").find("highest-version=1.02\n"), std::string::npos);

    // Another user of the folder, or this one after the settings store was lost: the store says
    // nothing, vl.inf says 1.00.
    fs::remove(platform::SettingsFilePath());
    const std::size_t asked = Questions().size();
    run = RunAgent({}, "Yes,Ok");
    EXPECT_EQ(run.exitCode, 0) << "1.02 is installed: no update" << run.err;
    EXPECT_EQ(Questions().size(), asked);
    EXPECT_NE(LogText().find("Version 1.02 is installed in "), std::string::npos) << LogText();

    // An older release, as correctly made as the newer one, is refused, and the refusal told.
    PublishVersion("1.01");
    const std::size_t fetched = Requests("files/").size();
    run = RunAgent({}, "Yes,Ok");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Data(), "1.02 data\n");
    EXPECT_EQ(Requests("files/").size(), fetched) << "nothing of it is downloaded";
    const std::string refusal = "Update refused. Version 1.01 is not newer than version 1.02, the highest installed in " +
                                Dir() + " (" + Dir() + "update_01.ver).";
    EXPECT_NE(LogText().find(refusal), std::string::npos) << LogText();
    const Lines questions = Questions();
    ASSERT_GE(questions.size(), asked);
    EXPECT_EQ(Lines(questions.begin() + static_cast<long>(asked), questions.end()), Lines{"Vellum / " + refusal});

    PublishVersion("1.03");
    run = RunAgent({}, "Yes,Ok");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Data(), "1.03 data\n");
    EXPECT_NE(ContentOf(Dir() + "update_01.ver").find("highest-version=1.03\n"), std::string::npos);
    EXPECT_TRUE(VlInfUnchanged()) << "vl.inf stays as the publisher wrote it";
}

TEST_F(InstalledVersionTest, AFailedInstallationIsToldAndNotFetchedAgainAtEveryStart)
{
    ClearTemporaryFolder();
    // The updater cannot put data.txt in place: a folder holds its name.
    fs::remove(Dir() + "data.txt");
    fs::create_directories(Dir() + "data.txt/kept");
    PublishVersion("1.01");
    WriteClient();

    RunAgent({}, "Yes,Ok");
    EXPECT_TRUE(fs::is_directory(Dir() + "data.txt/kept"));
    EXPECT_FALSE(fs::exists(Dir() + "lib/extra.dat")) << "all or nothing";
    const std::string log = LogText();
    EXPECT_NE(log.find("The installation of version 1.01 did not complete: Cannot copy"), std::string::npos) << log;
    EXPECT_NE(log.find("Error: update_01.inf: the update to version 1.01 was not installed"), std::string::npos) << log;
    EXPECT_EQ(log.find("installed version 1.00."), std::string::npos) << log;
    EXPECT_EQ(ProductRuns().size(), 1u) << "the product starts all the same";
    EXPECT_EQ(TemporaryFiles(), Lines{}) << "no download stays behind";
    const std::size_t fetched = Requests("files/").size();
    EXPECT_EQ(fetched, 2u);

    const AgentRun again = RunAgent({}, "Yes,Ok");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(Requests("files/").size(), fetched) << "not downloaded again at once";
    EXPECT_NE(LogText().find("Version 1.01 did not install at the last attempt; it is not fetched again before "),
              std::string::npos)
        << LogText();
}

TEST_F(InstalledVersionTest, AnUpdateWithOnlyAVersionNumberIsInstalledOnce)
{
    PublishVersion("1.01", [](TvlServer& server) { server.VersionDate.clear(); });
    WriteClient();
    AgentRun run = RunAgent({}, "Yes,Ok");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Data(), "1.01 data\n");
    const std::size_t fetched = Requests("files/").size();
    const std::size_t asked = Questions().size();

    run = RunAgent({}, "Yes,Ok");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Questions().size(), asked) << "not offered again";
    EXPECT_EQ(Requests("files/").size(), fetched) << "not downloaded again";
}

TEST_F(InstalledVersionTest, ASetupProgramInASubFolderOfTheReleaseRuns)
{
    const std::string proof = Served() + "setup-ran";
    TvlServer server;
    MakeServer(server, "http:");
    server.ServerFiles.Clear();
    server.ServerFiles.Add().FileName = "Data/setup.sh";
    server.UpgradeMethod = TvlUpgradeMethod::umUseExternalSetup;
    server.ExeFile = "setup.sh";  // as the server file setup dialog offers it
    Publish(server, {{"Data/setup.sh", "#!/bin/sh\necho ran >> '" + proof + "'\n"}});
    WriteClient();
    const AgentRun run = RunAgent({}, "Yes,Ok");
    EXPECT_EQ(run.exitCode, 0) << run.err << LogText();
    EXPECT_EQ(ContentOf(proof), "ran\n") << LogText();
    EXPECT_EQ(LogText().find("File lost"), std::string::npos) << LogText();
}

TEST_F(InstalledVersionTest, AFileSizeOfZeroOrLessIsNoSize)
{
    struct Case {
        std::int32_t size;
        bool isSigned;
    };
    const Case cases[] = {{-1, false}, {-5, false}, {-1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.isSigned ? " signed" : ""));
        TearDown();
        SetUp();
        TvlServer server;
        MakeServer(server, "http:");
        server.ServerFiles.Item(0).FileSize = c.size;  // as the dialog stores an unreadable file's
        Publish(server);
        if (c.isSigned) {
            const sign::PrivateKey key = sign::GenerateKey();
            sign::WritePublicKey(Dir() + "vl.pub", sign::PublicKeyOf(key));
            const sign::Manifest manifest = sign::MakeManifest(
                server, StreamOf(server), [](const std::string& name) { return sign::DigestOf(NewContent(name)); });
            const std::string signature = sign::SignManifest(manifest, key);
            PublishBeside("update_01.inf.sig", signature);
            PublishBeside("update_01.inf.ts",
                          sign::SignTimestamp(sign::MakeTimestamp(signature, Now(), std::chrono::hours(24)), key));
        }
        WriteClient();
        const AgentRun run = RunAgent({}, "Yes,Ok");
        EXPECT_EQ(run.exitCode, 0) << run.err << LogText();
        ExpectUpdated();
    }
}

TEST_F(InstalledVersionTest, AnUpdateHeldBeforeTheHandOverHasMadeNothingAndLaunchedNothing)
{
    ClearTemporaryFolder();
    const pid_t running = StartProduct({"--stay"});
    PublishVersion("1.01");
    WriteClient();
    // The update, the restart, closing the product: declined, so the update waits for the product.
    const pid_t agent = StartAgent({}, "Yes,Ok,No");
    ASSERT_TRUE(WaitForLogLine(Dir(), "installed once the application has closed")) << LogText();
    ExpectNotUpdated();
    EXPECT_FALSE(fs::exists(Dir() + "lib")) << "no empty destination folder";
    EXPECT_EQ(LogText().find("Launching updater."), std::string::npos) << LogText();

    ::kill(running, SIGTERM);  // the user closes it
    ::waitpid(running, nullptr, 0);
    const AgentRun run = WaitAgent(agent);
    EXPECT_EQ(run.exitCode, 0) << run.err << LogText();
    EXPECT_EQ(Data(), "1.01 data\n");
    EXPECT_EQ(TemporaryFiles(), Lines{}) << "nothing stays behind once it is installed";
}

TEST_F(InstalledVersionTest, ATemporaryFolderInTheProductsFolderGoesWhenEmpty)
{
    // No usable temporary folder parent: the product's folder gives the fallback "Temp/".
    const ScopedEnv unusable("TMPDIR", "not/absolute");
    PublishVersion("1.01");
    WriteClient();
    const AgentRun run = RunAgent({}, "Yes,Ok");
    EXPECT_EQ(run.exitCode, 0) << run.err << LogText();
    EXPECT_EQ(Data(), "1.01 data\n");
    EXPECT_NE(LogText().find(Dir() + "Temp/"), std::string::npos) << "the fallback was used";
    std::string left;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(Dir() + "Temp", ec))
        left += entry.path().string() + "\n";
    EXPECT_FALSE(fs::exists(Dir() + "Temp")) << left;
}

}  // namespace
}  // namespace vellum::test
