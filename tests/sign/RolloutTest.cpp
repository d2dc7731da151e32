// Releasing in steps: the share and the halt in the signature file, written, read back, changed by
// signing again, and refused when changed or malformed.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/Errors.h"
#include "platform/SaveModelFile.h"
#include "model/TvlServer.h"
#include "sign/Certificate.h"
#include "sign/Rollout.h"
#include "sign/SignedLines.h"
#include "sign/UpdateFolder.h"
#include "support/TempFolder.h"
#include "support/TextChecks.h"

namespace vellum::sign {
namespace {

namespace fs = std::filesystem;
using test::ErrorOf;
using test::ReadFile;
using test::Replaced;
using test::TempFolder;
using test::WriteFile;

// Shares are hundredths of a percent, so "12.34%" reads as 1234. Written back, trailing zeros go:
// "50.50%" reads as 5050 and is written "50.5%". Leading zeros are accepted on reading, so "007%"
// reads as 700 and is written "7%".
TEST(RolloutShare, ReadsPercentInHundredthsAndWritesItBack)
{
    const struct {
        const char* text;
        std::uint32_t share;
        const char* written;  // the text it is written back as
    } cases[] = {
        {"0%", 0, "0%"},       {"0.01%", 1, "0.01%"},  {"0.1%", 10, "0.1%"},       {"0.5%", 50, "0.5%"},
        {"1%", 100, "1%"},     {"10%", 1000, "10%"},   {"12.34%", 1234, "12.34%"}, {"50.50%", 5050, "50.5%"},
        {"99.99%", 9999, "99.99%"}, {"100%", 10000, "100%"}, {"100.00%", 10000, "100%"}, {"007%", 700, "7%"},
    };
    // Every good text is checked both ways, read to a number and the number written back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseShare(c.text), c.share);
        EXPECT_EQ(ShareText(c.share), c.written);
    }
    // The refused texts lack the percent sign, carry spaces, signs, exponents or commas, have a
    // dot with no digit on one side, more than two decimals or a value above 100%; "4294967296%"
    // is one past the largest std::uint32_t.
    for (const char* bad : {"", "%", "10", "10 %", " 10%", "-1%", "+1%", "100.01%", "101%", "1000%", "0.001%", "1.%",
                            ".5%", "1e1%", "10%%", "1,5%", "4294967296%"}) {
        SCOPED_TRACE(bad);
        // ErrorOf runs a second time only to print the message when the check fails.
        EXPECT_NE(ErrorOf([&] { ParseShare(bad); }).find("is not a rollout share"), std::string::npos)
            << ErrorOf([&] { ParseShare(bad); });
    }
}

// A signed release of one file, X.inf.sig and its timestamp written by SignServerFile.
class RolloutRelease : public ::testing::Test {
protected:
    // The listed file app.exe is written into the update folder before SignServerFile is called
    // with that folder, leaving a signed release that every test starts from.
    void SetUp() override
    {
        server.VersionNumber = "2.0";
        server.VersionDate = "2024-05-01";
        server.SecurityCode = "{1234}";
        server.ServerFiles.Add().FileName = "app.exe";
        fs::create_directories(update);
        WriteFile(fs::path(update) / "app.exe", "program bytes");
        platform::SaveModelFile(inf, server);
        SignServerFile(inf, update, key);
    }

    std::string Sig() const { return ReadFile(SignaturePath(inf)); }
    // Verification uses the release key's public key, and only the manifest is kept.
    Manifest Verified() const { return VerifyServerFile(inf, update, PublicKeyOf(key)).manifest; }

    // Members initialize in declaration order, so folder exists before inf and update take paths
    // inside it, and each test gets a new key.
    TempFolder folder;
    TvlServer server;
    PrivateKey key = GenerateKey();
    std::string inf = folder.file("app.inf");
    std::string update = folder.file("update");
};

TEST_F(RolloutRelease, EachShareAndHaltIsSignedReadBackAndTimestamped)
{
    // SignServerFile wrote this file with no rollout lines, which is what {10000, false} writes as
    // well, so the last case must bring back these exact bytes.
    const std::string everyone = Sig();
    // A full share of 10000 writes no rollout line and writes only the halt line when halted; a
    // share of 0 still writes "rollout\t0"; the halt line always follows the share line.
    const struct {
        Rollout rollout;
        const char* lines;  // between the minimum-version line and the version line
    } cases[] = {
        {{0, false}, "rollout\t0\n"},
        {{1, false}, "rollout\t1\n"},
        {{1000, true}, "rollout\t1000\nhalted\tyes\n"},
        {{9999, false}, "rollout\t9999\n"},
        {{10000, true}, "halted\tyes\n"},
        {{10000, false}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        // An empty certificate argument keeps whatever certificate the file was already signed
        // with, as the next test shows.
        const Manifest written = SetRollout(inf, key, "", c.rollout);
        EXPECT_EQ(written.rollout, c.rollout);
        const std::string sig = Sig();
        // The release has no minimum version, so its line is empty, and the rollout lines sit
        // between it and the version line.
        EXPECT_NE(sig.find("minimum-version\t\n" + std::string(c.lines) + "version\t2.0\n"), std::string::npos) << sig;
        EXPECT_EQ(Verified().rollout, c.rollout);
        EXPECT_EQ(Verified().versionNumber, "2.0");
        // The timestamp follows the signature file it names.
        EXPECT_EQ(VerifyTimestampFile(inf, PublicKeyOf(key)).signatureFile.sha256, DigestOf(sig).sha256);
    }
    // Back out to everyone, the signature file is the one agents without rollouts read.
    EXPECT_EQ(Sig(), everyone);
}

// Here the root key certifies the release key with serial 3 and an expiry date, and verification
// is done with the root's public key rather than the release key's.
TEST_F(RolloutRelease, TheReleaseKeysCertificateStaysAboveTheManifest)
{
    const PrivateKey root = GenerateKey();
    const std::string certificate = CertifyReleaseKey(PublicKeyOf(key), 3, "2099-12-31", root);
    SignServerFile(inf, update, key, certificate);
    // Re-signing with an empty certificate must leave the certificate in place above the manifest
    // lines.
    SetRollout(inf, key, "", {500, false});
    EXPECT_TRUE(Sig().starts_with(certificate));
    const VerifiedRelease release = VerifyServerFile(inf, update, PublicKeyOf(root));
    EXPECT_EQ(release.KeySerial(), 3u);
    EXPECT_EQ(release.manifest.rollout.share, 500u);

    // A newer certificate from beside the key replaces the one it was signed with.
    const std::string renewed = CertifyReleaseKey(PublicKeyOf(key), 4, "2099-12-31", root);
    // Passing a certificate replaces the old one, so the serial read back moves from 3 to 4.
    SetRollout(inf, key, renewed, {500, true});
    EXPECT_EQ(VerifyServerFile(inf, update, PublicKeyOf(root)).KeySerial(), 4u);
}

TEST_F(RolloutRelease, SigningAgainRefusesAnotherKeyOrAChangedReleaseAndChangesNothing)
{
    // Both files are kept to show that a refused re-signing leaves the signature and timestamp
    // files byte for byte as they were.
    const std::string sig = Sig();
    const std::string ts = ReadFile(TimestampPath(inf));
    const PrivateKey other = GenerateKey();
    const struct {
        const char* what;
        std::function<void()> run;
        const char* reason;
    } cases[] = {
        {"another key", [&] { SetRollout(inf, other, "", {100, false}); }, "cannot be signed again with this key"},
        {"a server information changed since signing",
         [&] {
             WriteFile(inf, ReadFile(inf) + "x");
             SetRollout(inf, key, "", {100, false});
         },
         "differs from the one that was signed"},
        {"a share above 100%", [&] { SetRollout(inf, key, "", {10001, false}); }, "a rollout share is at most 100%"},
        {"a certificate of another key",
         [&] { SetRollout(inf, key, CertifyReleaseKey(PublicKeyOf(other), 1, "2099-12-31", other), {100, false}); },
         "not one of this release key"},
    };
    // The second case changes the server information file, so it is put back after each case and
    // later cases start from the signed bytes.
    const std::string infBytes = ReadFile(inf);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(ErrorOf(c.run).find(c.reason), std::string::npos) << ErrorOf(c.run);
        EXPECT_EQ(Sig(), sig);
        EXPECT_EQ(ReadFile(TimestampPath(inf)), ts);
        WriteFile(inf, infBytes);
    }
}

TEST_F(RolloutRelease, ALineChangedAfterSigningOrMalformedIsRefused)
{
    // A share of 10% with the halt set writes both lines, so each can be changed, removed or
    // reordered below.
    SetRollout(inf, key, "", {1000, true});
    const std::string sig = Sig();
    const std::string lines = sig.substr(0, sig.find("signature\t"));
    // When read, a rollout line may only hold 0 to 9999, because everyone is written as no line. A
    // repeated or reordered rollout or halt line leaves the reader still expecting the version
    // line, and a share moved after the version line meets the reader expecting the date line.
    const struct {
        const char* what;
        std::string file;
        const char* reason;
    } cases[] = {
        // Changed after signing: the signature refuses it.
        {"a wider share", Replaced(sig, "rollout\t1000\n", "rollout\t9000\n"), "signature does not match"},
        {"the share's line gone", Replaced(sig, "rollout\t1000\n", ""), "signature does not match"},
        {"the halt gone", Replaced(sig, "halted\tyes\n", ""), "signature does not match"},
        // Signed, but not a form the writer makes.
        {"a share of everyone", AppendSignature(Replaced(lines, "rollout\t1000", "rollout\t10000"), key),
         "a rollout share is 0 to 9999"},
        {"a share above everyone", AppendSignature(Replaced(lines, "rollout\t1000", "rollout\t10001"), key),
         "a rollout share is 0 to 9999"},
        {"a leading zero", AppendSignature(Replaced(lines, "rollout\t1000", "rollout\t01000"), key),
         "a rollout share is 0 to 9999"},
        {"an empty share", AppendSignature(Replaced(lines, "rollout\t1000", "rollout\t"), key),
         "a rollout share is 0 to 9999"},
        {"a repeated share", AppendSignature(Replaced(lines, "rollout\t1000\n", "rollout\t1000\nrollout\t1000\n"), key),
         "version expected"},
        {"a repeated halt", AppendSignature(Replaced(lines, "halted\tyes\n", "halted\tyes\nhalted\tyes\n"), key),
         "version expected"},
        {"the halt before the share",
         AppendSignature(Replaced(lines, "rollout\t1000\nhalted\tyes\n", "halted\tyes\nrollout\t1000\n"), key),
         "version expected"},
        {"a halt that is not yes", AppendSignature(Replaced(lines, "halted\tyes", "halted\tno"), key),
         "halted is \"yes\" or no line"},
        {"the share after the version",
         AppendSignature(Replaced(Replaced(lines, "rollout\t1000\n", ""), "date\t", "rollout\t1000\ndate\t"), key),
         "date expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the whole signature file, so no case depends on the one before it.
        WriteFile(SignaturePath(inf), c.file);
        const std::string error = ErrorOf([&] { Verified(); });
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace vellum::sign
