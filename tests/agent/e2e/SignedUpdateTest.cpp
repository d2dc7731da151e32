// Signed updates end to end: a product shipped with vl.pub beside vl.exe takes only an update its
// publisher signed, served by nginx. Each attack on the server's files ends with the refusal told
// and logged, the product's files untouched and no updater started; a signed update installs,
// and one that carries a new vl.pub hands the product over to the new key.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "AgentFixture.h"
#include "sign/Keys.h"
#include "sign/Manifest.h"
#include "sign/Timestamp.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;
using Contents = std::map<std::string, std::string>;

class SignedUpdateTest : public AgentE2eTest {
protected:
    void SetUp() override
    {
        AgentE2eTest::SetUp();
        ShipKey(key);
        server.ServerFiles.Clear();  // a table's case starts again with SetUp
        MakeServer(server, "http:");
    }
    void ShipKey(const sign::PrivateKey& publisher)
    {
        sign::WritePublicKey(Dir() + "vl.pub", sign::PublicKeyOf(publisher));
    }
    // The manifest of `signedServer` with the files' bytes `contents` gives (the update's own
    // unless given), as a release script makes it with the signing library.
    sign::Manifest ManifestOf(const TvlServer& signedServer, const Contents& contents = {}) const
    {
        return sign::MakeManifest(signedServer, StreamOf(signedServer), [&](const std::string& name) {
            const auto given = contents.find(name);
            return sign::DigestOf(given != contents.end() ? given->second : NewContent(name));
        });
    }
    // The signature file and a fresh timestamp of it, both signed by `publisher`.
    void PublishSignature(const sign::Manifest& manifest, const sign::PrivateKey& publisher)
    {
        const std::string signature = sign::SignManifest(manifest, publisher);
        PublishBeside("update_01.inf.sig", signature);
        PublishBeside("update_01.inf.ts", sign::SignTimestamp(sign::MakeTimestamp(signature, Now(), std::chrono::hours(24)),
                                                              publisher));
    }
    // The run answers Yes to the update question and Ok to whatever follows.
    AgentRun Run() { return RunAgent({}, "Yes,Ok,Ok"); }
    void ExpectRefused(const AgentRun& run, const std::string& reason)
    {
        // The run tells its failure as any update that was not installed.
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("the update was not installed"), std::string::npos) << run.err;
        ExpectNotUpdated();
        EXPECT_TRUE(VlInfUnchanged());
        const std::string log = LogText();
        EXPECT_NE(log.find("Update refused. "), std::string::npos) << log;
        EXPECT_NE(log.find(reason), std::string::npos) << log;
        EXPECT_EQ(log.find("Launching updater."), std::string::npos) << log;
        bool told = false;
        for (const auto& question : Questions())
            told = told || question.starts_with("Vellum / Update refused. ");
        EXPECT_TRUE(told) << ::testing::PrintToString(Questions());
    }

    sign::PrivateKey key = sign::GenerateKey();
    TvlServer server;
};

class SignedUpdateOverEachProtocol : public SignedUpdateTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SignedUpdateOverEachProtocol, ASignedUpdateInstalls)
{
    TvlServer signedServer;
    MakeServer(signedServer, GetParam());
    Publish(signedServer);
    PublishSignature(ManifestOf(signedServer), key);
    WriteClient();
    const AgentRun run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectUpdated();
    EXPECT_NE(LogText().find("Signature of the server information verified"), std::string::npos) << LogText();
    if (GetParam() == std::string("http:")) {
        EXPECT_EQ(Requests("update_01.inf.sig", 1).size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, SignedUpdateOverEachProtocol, ::testing::Values("http:", "ftp:", "file:"),
                         [](const auto& protocol) {
                             const std::string name = protocol.param;
                             return name.substr(0, name.size() - 1);
                         });

TEST_F(SignedUpdateTest, AnUpdateThatIsNotTheSignedOneInstallsNothing)
{
    struct Case {
        const char* what;
        std::function<void()> attack;  // publishes the update and its signature
        const char* reason;
    };
    const Case cases[] = {
        {"server information changed after signing",
         [this] {
             const sign::Manifest manifest = ManifestOf(server);
             server.ServerFiles.Item(0).TargetDir = TvlTargetDir::tdSystem;
             Publish(server);
             PublishSignature(manifest, key);
         },
         "The server information file differs from the one that was signed"},
        {"update file swapped on the server",
         [this] {
             // Same size, so that only its hash tells it apart.
             Publish(server, {{"data.txt", "NEW data.txt\n"}});
             PublishSignature(ManifestOf(server), key);
         },
         "data.txt differs: its SHA-256 is not the signed one"},
        {"signature made with another key",
         [this] {
             Publish(server);
             PublishSignature(ManifestOf(server), sign::GenerateKey());
         },
         "The signature does not match"},
        {"signature file removed", [this] { Publish(server); },
         "The signature file update_01.inf.sig cannot be fetched: the server answered 404"},
        {"signature file larger than any signature",
         [this] {
             Publish(server);
             PublishBeside("update_01.inf.sig", std::string(sign::kMaxSignatureFileSize + 1, 'x'));
         },
         "File too large: more than 4194304 bytes received."},
        {"manifest names a file the server information does not list",
         [this] {
             sign::Manifest manifest = ManifestOf(server);
             manifest.files.push_back({"lib/evil.so", sign::DigestOf("evil")});
             Publish(server);
             PublishSignature(manifest, key);
         },
         "The signature lists lib/evil.so, which the server information does not list"},
        {"server information lists a file the manifest does not name",
         [this] {
             sign::Manifest manifest = ManifestOf(server);
             manifest.files.pop_back();
             Publish(server);
             PublishSignature(manifest, key);
         },
         "The server information lists lib/extra.dat, which is not signed"},
        {"truncated download",
         [this] {
             // No size in the server information: only the signed size finds the cut.
             for (int i = 0; i < server.ServerFiles.Count(); ++i)
                 server.ServerFiles.Item(i).FileSize = 0;
             Publish(server, {{"lib/extra.dat", "new lib"}});
             PublishSignature(ManifestOf(server), key);
         },
         "lib/extra.dat differs: 7 bytes, signed 18"},
        {"download larger than signed",
         [this] {
             // The transfer stops at the signed size: told as a refusal like any other.
             for (int i = 0; i < server.ServerFiles.Count(); ++i)
                 server.ServerFiles.Item(i).FileSize = 0;
             Publish(server, {{"lib/extra.dat", "new lib/extra.dat and then some"}});
             PublishSignature(ManifestOf(server), key);
         },
         "lib/extra.dat differs: more than 18 bytes, signed 18."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.attack();
        WriteClient();
        ExpectRefused(Run(), c.reason);
    }
}

TEST_F(SignedUpdateTest, ANewKeyShippedInASignedUpdateSignsTheNextOne)
{
    const sign::PrivateKey next = sign::GenerateKey();
    const std::string nextLine = sign::PublicKeyLine(sign::PublicKeyOf(next));
    TServerFile& pub = server.ServerFiles.Add();
    pub.FileName = "vl.pub";
    pub.FileSize = static_cast<std::int32_t>(nextLine.size());
    Publish(server, {{"vl.pub", nextLine}});
    PublishSignature(ManifestOf(server, {{"vl.pub", nextLine}}), key);
    WriteClient();
    AgentRun run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectUpdated();
    ASSERT_EQ(ContentOf(Dir() + "vl.pub"), nextLine);

    // 1.02 signed with the old key is refused now; signed with the new one, it installs.
    TvlServer second;
    MakeServer(second, "http:");
    second.VersionNumber = "1.02";
    const Contents newer = {{"data.txt", "1.02 data\n"}, {"lib/extra.dat", "1.02 extra\n"}};
    for (int i = 0; i < second.ServerFiles.Count(); ++i)
        second.ServerFiles.Item(i).FileSize = 0;
    Publish(second, newer);
    PublishSignature(ManifestOf(second, newer), key);
    run = Run();
    EXPECT_NE(LogText().find("The signature does not match"), std::string::npos) << LogText();
    ExpectUpdated();  // still 1.01

    PublishSignature(ManifestOf(second, newer), next);
    run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ContentOf(Dir() + "data.txt"), "1.02 data\n");
    EXPECT_EQ(ContentOf(Dir() + "lib/extra.dat"), "1.02 extra\n");
}

}  // namespace
}  // namespace vellum::test
