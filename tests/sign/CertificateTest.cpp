// The release key's certificate and the chain root -> certificate -> release key -> manifest.
#include <gtest/gtest.h>

#include <functional>

#include "model/Errors.h"
#include "sign/Base64.h"
#include "sign/Release.h"
#include "support/TextChecks.h"

namespace vellum::sign {
namespace {

using test::ErrorOf;
using test::Replaced;

using namespace std::chrono_literals;

// 2026-06-01 12:00 UTC.
const Moment kNow = std::chrono::sys_days(std::chrono::year(2026) / 6 / 1) + 12h;

std::string KeyText(const PrivateKey& key)
{
    std::string line = PublicKeyLine(PublicKeyOf(key));
    line.pop_back();
    return line;
}

class CertificateTest : public ::testing::Test {
protected:
    PrivateKey root = GenerateKey();
    PrivateKey release = GenerateKey();
    std::string text = CertifyReleaseKey(PublicKeyOf(release), 7, "2026-12-31", root);
};

TEST_F(CertificateTest, RoundTrip)
{
    EXPECT_EQ(text, "vellum-release-key 1\nkey\t" + KeyText(release) +
                        "\nserial\t7\nexpires\t2026-12-31\nroot-signature\t" +
                        text.substr(text.rfind('\t') + 1));
    const Certificate c = VerifyCertificate(PublicKeyOf(root), text);
    EXPECT_EQ(c.releaseKey, KeyText(release));
    EXPECT_EQ(c.serial, 7u);
    EXPECT_EQ(c.expires, "2026-12-31");
    EXPECT_EQ(PublicKeyLine(ReleaseKeyOf(c)), KeyText(release) + "\n");
}

// Any change after the root signed is refused by the signature, before a field is read.
TEST_F(CertificateTest, EachFieldChangedAfterSigningIsRefused)
{
    const std::string other = KeyText(GenerateKey());
    const struct {
        const char* what;
        std::string changed;
    } cases[] = {
        {"format line", Replaced(text, "vellum-release-key 1", "vellum-release-key 2")},
        {"release key", Replaced(text, KeyText(release), other)},
        {"serial raised", Replaced(text, "serial\t7", "serial\t8")},
        {"serial with a leading zero", Replaced(text, "serial\t7", "serial\t07")},
        {"expiry moved", Replaced(text, "2026-12-31", "2036-12-31")},
        {"line ending", Replaced(text, "serial\t7\n", "serial\t7\r\n")},
        {"line added", Replaced(text, "expires", "note\tx\nexpires")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = ErrorOf([&] { VerifyCertificate(PublicKeyOf(root), c.changed); });
        EXPECT_TRUE(error == "The release key's certificate is not signed by the root key in vl.pub" ||
                    error.starts_with("The release key's certificate is malformed: it has more than five lines"))
            << error;
    }
}

TEST_F(CertificateTest, OnlyTheRootsSignatureAndWellFormedTextsAreAccepted)
{
    const PrivateKey stranger = GenerateKey();
    // Fields that pass the signature only because the signer wrote them: still refused.
    const auto signedBy = [&](const std::string& body) {
        return body + "root-signature\t" + Base64Encode(SignBytes(root, body)) + "\n";
    };
    const std::string key = "key\t" + KeyText(release) + "\n";
    const struct {
        const char* what;
        std::string text;
        const char* error;
    } cases[] = {
        {"signed by another key", CertifyReleaseKey(PublicKeyOf(release), 7, "2026-12-31", stranger),
         "The release key's certificate is not signed by the root key in vl.pub"},
        {"signed by the release key itself", CertifyReleaseKey(PublicKeyOf(release), 7, "2026-12-31", release),
         "The release key's certificate is not signed by the root key in vl.pub"},
        {"cut short", text.substr(0, text.size() - 1), "it does not have five lines"},
        {"signature line missing", text.substr(0, text.find("root-signature")), "it does not have five lines"},
        {"larger than any certificate", text + std::string(kMaxCertificateSize, 'x'), "is larger than 1024 bytes"},
        {"serial 0", signedBy("vellum-release-key 1\n" + key + "serial\t0\nexpires\t2026-12-31\n"),
         "the serial is not a number of 1 or more"},
        {"serial beyond 64 bits",
         signedBy("vellum-release-key 1\n" + key + "serial\t18446744073709551616\nexpires\t2026-12-31\n"),
         "the serial is not a number of 1 or more"},
        {"no such day", signedBy("vellum-release-key 1\n" + key + "serial\t1\nexpires\t2026-02-30\n"),
         "the expiry is not a date of the form YYYY-MM-DD"},
        {"a time with the date", signedBy("vellum-release-key 1\n" + key + "serial\t1\nexpires\t2026-02-03T00:00\n"),
         "the expiry is not a date of the form YYYY-MM-DD"},
        {"no key", signedBy("vellum-release-key 1\nkey\tAAAA\nserial\t1\nexpires\t2026-12-31\n"),
         "the key is not an Ed25519 public key"},
        {"fields out of order", signedBy("vellum-release-key 1\nserial\t1\n" + key + "expires\t2026-12-31\n"),
         "key expected"},
        {"another format", signedBy("vellum-release-key 2\n" + key + "serial\t1\nexpires\t2026-12-31\n"),
         "is not of the form \"vellum-release-key 1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = ErrorOf([&] { VerifyCertificate(PublicKeyOf(root), c.text); });
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(CertificateTest, TheWriterRefusesWhatTheReaderWould)
{
    EXPECT_NE(ErrorOf([&] { CertifyReleaseKey(PublicKeyOf(release), 0, "2026-12-31", root); }).find("1 or more"),
              std::string::npos);
    for (const char* date : {"2026-1-31", "31.12.2026", "2026-13-01", "", "2026-12-31\n"})
        EXPECT_NE(ErrorOf([&] { CertifyReleaseKey(PublicKeyOf(release), 1, date, root); })
                      .find("is not a date of the form YYYY-MM-DD"),
                  std::string::npos)
            << date;
}

TEST_F(CertificateTest, InForceUntilItsDateAndWhileNoHigherSerialWasSeen)
{
    const Certificate c = VerifyCertificate(PublicKeyOf(root), text);
    const Moment expiry = std::chrono::sys_days(std::chrono::year(2026) / 12 / 31);
    const struct {
        const char* what;
        std::uint64_t highest;
        Moment now;
        const char* error;  // empty: in force
    } cases[] = {
        {"first certificate seen", 0, kNow, ""},
        {"same serial again", 7, kNow, ""},
        {"last second before the date", 7, expiry - 1s, ""},
        {"on the date", 7, expiry, "The release key's certificate 7 expired on 2026-12-31"},
        {"a higher serial seen", 8, kNow, "The release key of certificate 7 is revoked: certificate 8 has been seen"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ErrorOf([&] { CheckCertificateInForce(c, row.highest, row.now); }),
                  *row.error ? row.error : "(no error)");
    }
}

// The chain as the agent checks it, on a manifest of one server information file.
class ReleaseTest : public CertificateTest {
protected:
    std::string info = "server information bytes";
    Manifest manifest{"{1234}", "2.0", "2024-05-01", DigestOf(info), {{"app.exe", DigestOf("program")}}};
};

TEST_F(ReleaseTest, ARootSignsDirectlyOrThroughACertifiedReleaseKey)
{
    const VerifiedRelease direct = VerifyRelease(PublicKeyOf(root), SignRelease(manifest, root, ""), info, 0, kNow);
    EXPECT_FALSE(direct.certificate);
    EXPECT_EQ(direct.KeySerial(), 0u);
    EXPECT_EQ(direct.manifest.files.at(0).fileName, "app.exe");

    const std::string sig = SignRelease(manifest, release, text);
    EXPECT_TRUE(sig.starts_with(text + "vellum-signature 2\n"));
    EXPECT_EQ(CertificateSizeIn(sig), text.size());
    const VerifiedRelease chained = VerifyRelease(PublicKeyOf(root), sig, info, 7, kNow);
    EXPECT_EQ(chained.KeySerial(), 7u);
    EXPECT_EQ(chained.manifest.versionNumber, "2.0");
}

TEST_F(ReleaseTest, EveryBrokenLinkOfTheChainIsRefused)
{
    const PrivateKey other = GenerateKey();
    const std::string otherCertificate = CertifyReleaseKey(PublicKeyOf(other), 7, "2026-12-31", root);
    const struct {
        const char* what;
        std::string sig;
        std::uint64_t highest;
        const char* error;
    } cases[] = {
        {"root signs directly after a release key was seen", SignRelease(manifest, root, ""), 3,
         "signed by the root key itself, where release key certificate 3 has been seen"},
        {"release key signs without its certificate", SignRelease(manifest, release, ""), 0,
         "The signature does not match"},
        {"another key's certificate in front", otherCertificate + SignManifest(manifest, release), 0,
         "The signature does not match"},
        {"certificate forged by the release key",
         SignRelease(manifest, release, CertifyReleaseKey(PublicKeyOf(release), 9, "2026-12-31", release)), 0,
         "not signed by the root key in vl.pub"},
        {"revoked", SignRelease(manifest, release, text), 8, "is revoked: certificate 8 has been seen"},
        {"expired", SignRelease(manifest, release, CertifyReleaseKey(PublicKeyOf(release), 7, "2026-05-31", root)),
         0, "expired on 2026-05-31"},
        {"certificate cut short", text.substr(0, text.find("expires")), 0, "cut short or too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = ErrorOf([&] { VerifyRelease(PublicKeyOf(root), c.sig, info, c.highest, kNow); });
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // A sound chain over other server information bytes.
    const std::string sound = SignRelease(manifest, release, text);
    EXPECT_NE(ErrorOf([&] { VerifyRelease(PublicKeyOf(root), sound, info + "!", 7, kNow); })
                  .find("differs from the one that was signed"),
              std::string::npos);
    EXPECT_NE(ErrorOf([&] { SignRelease(manifest, other, text); }).find("not one of this release key"),
              std::string::npos);
}

}  // namespace
}  // namespace vellum::sign
