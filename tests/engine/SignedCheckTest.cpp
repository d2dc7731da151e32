// Signed updates through the file protocol: with a public key configured, an update installs only
// when its signature file, its server information file and every fetched file are the ones the
// publisher signed; every other case is refused with its log line, its downloads deleted, nothing
// handed over, and a box only in a normal run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "EngineFixture.h"
#include "utils/Utils.h"
#include "platform/Folders.h"
#include "sign/Keys.h"
#include "engine/VersionRecord.h"
#include "sign/UpdateFolder.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;
using platform::MsgResult;
using Lines = std::vector<std::string>;

class SignedCheckTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        UseFileProtocol();
        sign::WritePublicKey(keyFile, sign::PublicKeyOf(key));
        engine->SetPublicKeyFile(keyFile);
        // A silent run keeps the refusal cases from asking anything; only the normal-run test
        // below switches to rmNormal and expects boxes.
        engine->SetRunMode(TvlRunMode::rmSilent);
        // tmp is where the fetched files land, so a.bin and b.bin can be looked for there after
        // each check.
        tmp = GetTempDir();
    }
    std::string Inf() const { return (serverDir.path() / "update_01.inf").string(); }
    void WriteSigned(const std::vector<ServerFileSpec>& files,
                     TvlUpgradeMethod method = TvlUpgradeMethod::umSelfUpgrade,
                     const std::function<void(TvlServer&)>& adjust = {})
    {
        // The server information is written first and signed afterwards, so the signature covers
        // its final bytes and the files as they stand.
        WriteServer("1.02.00", files, method, true, adjust);
        // Signing takes the X.inf path and the folder the files are served from, so a file changed
        // here after this call no longer matches the signature.
        sign::SignServerFile(Inf(), filesDir.path().string(), key);
    }
    // The signature of the current X.inf with the file lines `edit` makes of the true ones,
    // signed with the publisher's own key: a manifest that does not describe its update.
    void SignEditedManifest(const std::function<void(std::vector<sign::ManifestFile>&)>& edit)
    {
        // The manifest is rebuilt from the true X.inf and files, so only the lines that `edit`
        // changes differ from a correct signing.
        sign::Manifest manifest = sign::BuildManifest(ReadFile(Inf()), filesDir.path().string());
        edit(manifest.files);
        WriteFile(Inf() + ".sig", sign::SignManifest(manifest, key));
    }
    // The check logged its refusal for `reason` and left nothing behind.
    void ExpectRefused(const std::string& reason)
    {
        const Lines log = LogLines();
        // An empty log means the check never ran far enough to refuse, so the rest of the checks
        // would be meaningless and the test stops here.
        ASSERT_FALSE(log.empty());
        const auto refusal = std::find_if(log.begin(), log.end(),
                                          [](const std::string& line) { return line.starts_with("Update refused. "); });
        // Only the first line that starts with the refusal prefix is examined; the whole log is
        // printed when none is found.
        ASSERT_NE(refusal, log.end()) << ::testing::PrintToString(log);
        EXPECT_NE(refusal->find(reason), std::string::npos) << *refusal;
        EXPECT_EQ(Job().LastCheck().outcome, UpdateJob::CheckOutcome::Refused);
        EXPECT_FALSE(launchAsked);
        // No information file and no downloaded file may remain, so a refused update leaves
        // nothing for a later run to pick up.
        EXPECT_FALSE(fs::exists(InfoPath()));
        EXPECT_FALSE(fs::exists(tmp + "a.bin"));
        EXPECT_FALSE(fs::exists(tmp + "b.bin"));
    }

    // gtest builds a fresh fixture for each test, so every test signs with its own newly generated
    // key.
    sign::PrivateKey key = sign::GenerateKey();
    TempFolder keyFolder;
    // keyFolder is declared before keyFile, so it is constructed first and the path is taken from
    // a folder that already exists.
    std::string keyFile = keyFolder.file("vl.pub");
    std::string tmp;
};

TEST_F(SignedCheckTest, ASignedUpdateIsVerifiedAndHandedOver)
{
    WriteSigned({{"a.bin", "new a"}, {"b.bin", "new b"}});
    engine->CheckForUpdate(false);
    const Lines log = LogLines();
    // The log names the key file that verified the signature, which is the path SetUp configured.
    EXPECT_NE(std::find(log.begin(), log.end(), "Signature of the server information verified: " + keyFile), log.end())
        << ::testing::PrintToString(log);
    EXPECT_NE(std::find(log.begin(), log.end(), "Downloads match their signature."), log.end());
    EXPECT_TRUE(launchAsked);
    EXPECT_TRUE(fs::exists(InfoPath()));
    // A silent run verifies and hands over without a single box.
    EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(SignedCheckTest, AnUpdateThatIsNotTheSignedOneIsRefused)
{
    struct Case {
        const char* what;
        std::function<void()> attack;  // after a correct signing
        const char* reason;                            // part of the refusal line
    };
    const Case cases[] = {
        {"no signature file", [this] { fs::remove(Inf() + ".sig"); },
         "The signature file " },
        {"signed with another key",
         [this] {
             // The signature is valid in itself but made with a key other than the configured one.
             sign::SignServerFile(Inf(), filesDir.path().string(), sign::GenerateKey());
         },
         "The signature does not match"},
        {"server information changed after signing",
         [this] {
             std::string bytes = ReadFile(Inf());
             const auto at = bytes.find("Fixes.");
             // "Fixes." and "Fixed." are both 6 characters, so the size stays the same and only
             // the contents differ from what was signed.
             bytes.replace(at, 6, "Fixed.");
             WriteFile(Inf(), bytes);
         },
         "differs from the one that was signed"},
        {"a file swapped after signing", [this] { WriteFile(filesDir.file("b.bin"), "evl b"); },
         "b.bin differs: its SHA-256 is not the signed one"},
        {"a file cut short", [this] { WriteFile(filesDir.file("a.bin"), "new"); },
         "a.bin differs: 3 bytes, signed 5"},
        {"a signed line without a listed file",
         [this] {
             // c.bin is given a.bin's digest, so the extra line is well formed and only its name
             // is unknown to the server information.
             SignEditedManifest([](auto& files) { files.push_back({"c.bin", files[0].digest}); });
         },
         "The signature lists c.bin, which the server information does not list"},
        {"a listed file without a signed line",
         [this] { SignEditedManifest([](auto& files) { files.pop_back(); }); },
         "The server information lists b.bin, which is not signed"},
        {"an update signed for another product",
         [this] {
             // The program's code is set first, then the server is rewritten and re-signed with a
             // different stamp, so the signature is valid but binds the update to another product.
             engine->SetSecurityCode("{11111111-2222-3333-4444-555555555555}");
             WriteSigned({{"a.bin", "new a"}, {"b.bin", "new b"}}, TvlUpgradeMethod::umSelfUpgrade,
                         [](TvlServer& server) { server.SecurityCode = "{99999999-2222-3333-4444-555555555555}"; });
         },
         "The signed security stamp \"{99999999-2222-3333-4444-555555555555}\" is not this program's"},
        {"a public key file that holds no key", [this] { WriteFile(keyFile, "not a key\n"); },
         "is not an Ed25519 public key"},
        {"a signature file larger than allowed",
         [this] {
             // One byte over the limit: the size is refused before the contents are read as a
             // signature.
             WriteFile(Inf() + ".sig", std::string(sign::kMaxSignatureFileSize + 1, 'x'));
         },
         "is larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is deleted so that ExpectRefused sees only this case's refusal line.
        fs::remove(platform::AppDir() + "vl.log");
        // The key file and security code are restored because earlier cases overwrite the key file
        // and set a security code.
        WriteFile(keyFile, sign::PublicKeyLine(sign::PublicKeyOf(key)));
        engine->SetSecurityCode("");
        // Each case starts from a correct signing, so the single change its attack makes is what
        // causes the refusal.
        WriteSigned({{"a.bin", "new a"}, {"b.bin", "new b"}});
        c.attack();
        engine->CheckForUpdate(false);
        ExpectRefused(c.reason);
        // prompter.asked accumulates over the loop, so it stays empty only if no case in the loop
        // showed a box.
        EXPECT_TRUE(prompter.asked.empty());  // a silent run shows nothing
    }
}

// What a signed release is for and whether it is current: each case signs the update correctly,
// then changes one thing about its timestamp, binding or minimum version, or about what the
// product's folder has seen.
TEST_F(SignedCheckTest, AReleaseThatIsNotCurrentOrNotForThisProgramIsRefused)
{
    using namespace std::chrono_literals;
    const Moment now = Now();
    const std::string record = platform::AppDir() + "update_01.ver";
    const auto resign = [this](const std::function<void(sign::Manifest&)>& change) {
        // resign changes what the release claims and signs it again with the publisher's key, so
        // the refusal comes from the claim itself and not from a bad signature.
        sign::Manifest manifest = sign::BuildManifest(ReadFile(Inf()), filesDir.path().string());
        change(manifest);
        WriteFile(Inf() + ".sig", sign::SignManifest(manifest, key));
        // The timestamp is rewritten because it belongs to one signature file; without this step
        // every resigned case would fail on the timestamp instead of on the changed field.
        sign::WriteTimestamp(Inf(), key, Now());
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* reason;  // part of the refusal line; nullptr: the update is handed over
    };
    const Case cases[] = {
        {"a fresh timestamp", [] {}, nullptr},
        {"no timestamp file", [this] { fs::remove(Inf() + ".ts"); }, "The timestamp file "},
        {"an expired timestamp", [&] { sign::WriteTimestamp(Inf(), key, now - 8 * 24h); },
         "The update server's information is out of date (expired "},
        {"an expired timestamp on media whose expiry is not checked",
         [&] {
             engine->SetCheckExpiryOnMedia(false);
             // With the expiry check off, a 30-day-old timestamp still lets the update through.
             sign::WriteTimestamp(Inf(), key, now - 30 * 24h);
         },
         nullptr},
        {"a timestamp signed with another key",
         [&] {
             // The timestamp is built for the correct signature file but signed with a freshly
             // generated key.
             WriteFile(Inf() + ".ts", sign::SignTimestamp(sign::MakeTimestamp(ReadFile(Inf() + ".sig"), now, 24h),
                                                          sign::GenerateKey()));
         },
         "the timestamp file was changed or made with another key"},
        {"a timestamp of another signature file",
         [&] {
             // The old timestamp is kept, the manifest is re-signed, and the old timestamp is put
             // back, so it is validly signed but refers to the earlier signature file.
             const std::string ts = ReadFile(Inf() + ".ts");
             resign([](sign::Manifest& m) { m.minimumVersion = "1.00"; });
             WriteFile(Inf() + ".ts", ts);
         },
         "made for another signature file"},
        {"a timestamp older than the one seen",
         [&] {
             // The record claims a timestamp one hour after now, so the timestamp written at
             // signing is older than the one already seen.
             WriteFile(record, VersionRecordText({"1.01.00", "", "1.01.00", "", UtcText(now + 1h), ""}));
         },
         "The update server's information is out of date (issued "},
        {"another channel", [&] { resign([](sign::Manifest& m) { m.channel = "beta"; }); },
         "The release is for the channel \"beta\", not this program's \"stable\""},
        {"another platform", [&] { resign([](sign::Manifest& m) { m.platform = "linux-riscv64"; }); },
         "The release is for the platform \"linux-riscv64\""},
        {"a version below the minimum seen",
         [&] { WriteFile(record, VersionRecordText({"1.01.00", "", "1.01.00", "", "", "1.03"})); },
         "Version 1.02.00 is below version 1.03, the lowest version a signed release allows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(platform::AppDir() + "vl.log");
        // Record, information file, download and launch flag are reset for each case, so a case
        // that hands over leaves nothing that would affect the next one.
        fs::remove(record);
        fs::remove(InfoPath());
        fs::remove(tmp + "a.bin");
        launchAsked = false;
        // The expiry check is turned back on because one case turns it off.
        engine->SetCheckExpiryOnMedia(true);
        // Only a.bin is served here, so b.bin can never exist and ExpectRefused's check for it
        // always holds.
        WriteSigned({{"a.bin", "new a"}});
        c.change();
        engine->CheckForUpdate(false);
        if (c.reason) {
            ExpectRefused(c.reason);
            continue;
        }
        EXPECT_TRUE(launchAsked) << ::testing::PrintToString(LogLines());
        // The newest timestamp is kept in the product's folder.
        VersionRecord kept;
        std::string error;
        ASSERT_EQ(ReadVersionRecord(record, kept, error), RecordState::Read) << error;
        // The record must hold exactly the issue time of the timestamp that was just verified.
        EXPECT_EQ(kept.highestTimestamp, UtcText(sign::VerifyTimestampFile(Inf(), sign::PublicKeyOf(key)).issued));
        // A check that was turned off says so.
        const Lines log = LogLines();
        const bool told = std::any_of(log.begin(), log.end(), [](const std::string& line) {
            return line.starts_with("The expiry of the update's timestamp is not checked");
        });
        EXPECT_EQ(told, !engine->CheckExpiryOnMedia());
    }
}

TEST_F(SignedCheckTest, TheHighestSignedMinimumIsKeptAndHoldsForLaterReleases)
{
    const std::string record = platform::AppDir() + "update_01.ver";
    WriteSigned({{"a.bin", "new a"}});
    sign::Manifest manifest = sign::BuildManifest(ReadFile(Inf()), filesDir.path().string());
    // The minimum is raised in the signed manifest only; the server information stays as
    // WriteServer made it.
    manifest.minimumVersion = "1.02";
    WriteFile(Inf() + ".sig", sign::SignManifest(manifest, key));
    sign::WriteTimestamp(Inf(), key, Now());
    engine->CheckForUpdate(false);
    EXPECT_TRUE(launchAsked);
    VersionRecord kept;
    std::string error;
    ASSERT_EQ(ReadVersionRecord(record, kept, error), RecordState::Read) << error;
    EXPECT_EQ(kept.minimumVersion, "1.02");

    // A later server that offers 1.01.50 (newer than the installed 1.01) with a lower minimum of
    // its own is still held to 1.02.
    launchAsked = false;
    // The first check's hand-over and download are removed so the second check is judged on its
    // own.
    fs::remove(InfoPath());
    fs::remove(tmp + "a.bin");
    WriteServer("1.01.50", {{"a.bin", "old a"}}, TvlUpgradeMethod::umSelfUpgrade, true);
    manifest = sign::BuildManifest(ReadFile(Inf()), filesDir.path().string());
    manifest.minimumVersion = "1.00";
    WriteFile(Inf() + ".sig", sign::SignManifest(manifest, key));
    sign::WriteTimestamp(Inf(), key, Now());
    engine->CheckForUpdate(false);
    // The release's own minimum is 1.00, yet the 1.02 kept from the first check refuses it.
    ExpectRefused("Version 1.01.50 is below version 1.02");
    ASSERT_EQ(ReadVersionRecord(record, kept, error), RecordState::Read) << error;
    // A refused release with a lower minimum does not lower the kept minimum.
    EXPECT_EQ(kept.minimumVersion, "1.02");
}

TEST_F(SignedCheckTest, AKeyGivenAsItsLineIsUsedInsteadOfTheFile)
{
    WriteSigned({{"a.bin", "new a"}});
    // The key file path points at a file that does not exist, so the success below can only come
    // from the key line.
    engine->SetPublicKeyFile(keyFolder.file("missing.pub"));
    engine->SetPublicKey(sign::PublicKeyLine(sign::PublicKeyOf(key)));
    engine->CheckForUpdate(false);
    EXPECT_TRUE(launchAsked);

    // Replacing the line with another key's line makes the same signed update fail, showing the
    // line and not the file decides.
    engine->SetPublicKey(sign::PublicKeyLine(sign::PublicKeyOf(sign::GenerateKey())));
    launchAsked = false;
    fs::remove(InfoPath());  // what the vetoed hand-over left
    fs::remove(tmp + "a.bin");
    engine->CheckForUpdate(false);
    ExpectRefused("The signature does not match");
}

TEST_F(SignedCheckTest, ASetupProgramThatIsNotASignedFileIsNeverRun)
{
    // The setup program lies in the temporary folder already, but the update does not list i
    WriteFile(tmp + "setup.sh", "#!/bin/sh\n");
    // The external setup is named as the program to run, but only a.bin is signed, so the file
    // already waiting in tmp must not be trusted.
    WriteSigned({{"a.bin", "new a"}}, TvlUpgradeMethod::umUseExternalSetup,
                [](TvlServer& server) { server.ExeFile = "setup.sh"; });
    engine->CheckForUpdate(false);
    ExpectRefused("The setup program setup.sh is not one of the signed files.");
}

TEST_F(SignedCheckTest, ANormalRunTellsTheRefusalInOneBox)
{
    engine->SetRunMode(TvlRunMode::rmNormal);
    WriteSigned({{"a.bin", "new a"}, {"b.bin", "new b"}});
    WriteFile(filesDir.file("b.bin"), "evl b");
    // The answer Yes lets the check go on past the update question to the download, where the
    // swapped b.bin is found.
    prompter.messageAnswers = {MsgResult::Yes};  // the update question
    engine->CheckForUpdate(false);
    ExpectRefused("b.bin differs");
    // Two boxes: the update question first and then a single warning that carries the refusal
    // line.
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_EQ(prompter.asked[1].kind, platform::MsgKind::Warning) << "a refusal";
    EXPECT_EQ(prompter.asked[1].text, "Update refused. b.bin differs: its SHA-256 is not the signed one.");
}

TEST_F(SignedCheckTest, WithoutAKeyAnUnsignedUpdateInstallsAsBefore)
{
    // With no key file configured, the unsigned server written below installs without any
    // signature check.
    engine->SetPublicKeyFile("");
    WriteServer("1.02.00", {{"a.bin", "new a"}});
    engine->CheckForUpdate(false);
    EXPECT_TRUE(launchAsked);
}

}  // namespace
}  // namespace vellum::test
