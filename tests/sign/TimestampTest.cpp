// The timestamp file: what it binds (the signature file), every field changed after signing, and
// how its moments are judged.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "model/Errors.h"
#include "sign/SignedLines.h"
#include "sign/Timestamp.h"
#include "support/TempFolder.h"
#include "support/TextChecks.h"

namespace vellum::sign {
namespace {

using test::ErrorOf;
using test::Replaced;

using namespace std::chrono_literals;

// ParseMoment yields a value that is dereferenced here, so this text must parse.
const Moment kIssued = *ParseMoment("2026-12-16T10:00:00Z");
// These bytes are never checked as a signature file here; the timestamp binds only their hash and
// size.
const std::string kSignatureFile = "vellum-signature 2\n...signature\tAAAA\n";

TEST(Timestamp, SignsAndReadsBackItsLines)
{
    const PrivateKey key = GenerateKey();
    // With kDefaultTimestampLifetime the expected text shows an expiry seven days after the issue,
    // 2026-12-16 to 2026-12-23. The lines follow in a fixed order: the format line, then
    // signature-file with hash and size, then issued, expires and signature.
    const std::string file = SignTimestamp(MakeTimestamp(kSignatureFile, kIssued, kDefaultTimestampLifetime), key);
    EXPECT_TRUE(file.starts_with("vellum-timestamp 1\nsignature-file\t" + DigestOf(kSignatureFile).sha256 + "\t" +
                                 std::to_string(kSignatureFile.size()) +
                                 "\nissued\t2026-12-16T10:00:00Z\nexpires\t2026-12-23T10:00:00Z\nsignature\t"))
        << file;
    const Timestamp ts = VerifyTimestamp(PublicKeyOf(key), file, kSignatureFile);
    EXPECT_EQ(ts.issued, kIssued);
    EXPECT_EQ(ts.expires, kIssued + 7 * 24h);
}

TEST(Timestamp, EveryChangeAfterSigningIsRefused)
{
    const PrivateKey key = GenerateKey();
    // A seven-day lifetime is set explicitly so that the expiry text "2026-12-23" the cases
    // replace is sure to be present.
    const std::string good = SignTimestamp(MakeTimestamp(kSignatureFile, kIssued, 7 * 24h), key);
    const std::string lines = good.substr(0, good.find("signature\t"));
    const std::string hash = DigestOf(kSignatureFile).sha256;
    const std::string size = std::to_string(kSignatureFile.size());
    // Reading accepts only times ending in Z, so a time with an offset fails as "issued expected".
    // Day 32 fails the expires line, and a hash in capitals fails the whole signature-file line.
    const struct {
        const char* what;
        std::string file;
        std::string signatureFile;
        const char* reason;
    } cases[] = {
        // Each field changed after signing: the signature refuses it before anything is read.
        {"the format line", Replaced(good, "timestamp 1", "timestamp 2"), kSignatureFile, "signature does not match"},
        {"the signature file's hash", Replaced(good, hash.substr(0, 4), "ffff"), kSignatureFile,
         "signature does not match"},
        {"the signature file's size", Replaced(good, "\t" + size + "\n", "\t" + size + "0\n"), kSignatureFile,
         "signature does not match"},
        {"the issue time", Replaced(good, "issued\t2026-12-16", "issued\t2026-12-17"), kSignatureFile,
         "signature does not match"},
        {"the expiry", Replaced(good, "expires\t2026-12-23", "expires\t2027-12-23"), kSignatureFile,
         "signature does not match"},
        {"the signature", Replaced(good, "signature\t", "signature\tA"), kSignatureFile, "no Ed25519 signature"},
        {"another key", SignTimestamp(MakeTimestamp(kSignatureFile, kIssued, 24h), GenerateKey()), kSignatureFile,
         "signature does not match"},
        {"no signature line", lines, kSignatureFile, "does not end with a signature line"},
        {"larger than any timestamp", good + std::string(kMaxTimestampFileSize, '\n'), kSignatureFile,
         "larger than 1024 bytes"},
        // Signed as it is, but for other bytes than the signature file served beside it.
        {"another signature file", good, kSignatureFile + "x", "made for another signature file"},
        // Lines that the right key signed, but that no timestamp may hold.
        {"a time with an offset", AppendSignature(Replaced(lines, "10:00:00Z", "10:00:00+01:00"), key), kSignatureFile,
         "issued expected"},
        {"a time that is not one", AppendSignature(Replaced(lines, "12-23T10", "12-32T10"), key), kSignatureFile,
         "expires expected"},
        {"an expiry before the issue", AppendSignature(Replaced(lines, "2026-12-23", "2026-12-15"), key),
         kSignatureFile, "expires before it was issued"},
        {"a line more", AppendSignature(lines + "note\tx\n", key), kSignatureFile, "four lines expected"},
        {"a size with a leading zero", AppendSignature(Replaced(lines, "\t" + size + "\n", "\t0" + size + "\n"), key),
         kSignatureFile, "not a size"},
        {"a signature file's hash in capitals", AppendSignature(Replaced(lines, hash, std::string(64, 'A')), key),
         kSignatureFile, "signature-file expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = ErrorOf([&] { VerifyTimestamp(PublicKeyOf(key), c.file, c.signatureFile); });
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// With a 24-hour lifetime the expiry is kIssued + 24h. At that exact moment the timestamp is
// refused. A newest seen moment equal to or older than the issue is accepted, and a newer one is
// refused even when expiry is not checked.
TEST(Timestamp, IsJudgedByItsExpiryAndTheNewestSeen)
{
    const Timestamp ts = MakeTimestamp(kSignatureFile, kIssued, 24h);
    const struct {
        const char* what;
        Moment now;
        std::optional<Moment> newestSeen;
        bool checkExpiry;
        const char* reason;  // nullptr: taken
    } cases[] = {
        {"fresh", kIssued + 1h, std::nullopt, true, nullptr},
        {"the one seen last time", kIssued + 1h, kIssued, true, nullptr},
        {"newer than the one seen", kIssued + 1h, kIssued - 1s, true, nullptr},
        {"expired", kIssued + 24h, std::nullopt, true,
         "The update server's information is out of date (expired 2026-12-17T10:00:00Z)"},
        {"expired, on media whose expiry is not checked", kIssued + 240h, std::nullopt, false, nullptr},
        {"older than the one seen", kIssued + 1h, kIssued + 1s, true,
         "The update server's information is out of date (issued 2026-12-16T10:00:00Z, before"},
        {"older than the one seen, expiry not checked", kIssued + 1h, kIssued + 1s, false, "out of date (issued"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The arguments are the timestamp, the current moment, the newest issue moment seen before
        // (if any) and whether the expiry counts.
        const std::string error = ErrorOf([&] { CheckTimestampFresh(ts, c.now, c.newestSeen, c.checkExpiry); });
        if (c.reason)
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        else
            EXPECT_EQ(error, "(no error)");
    }
}

TEST(Timestamp, IsWrittenForTheSignatureFileBesideTheServerFile)
{
    test::TempFolder folder;
    const std::string inf = folder.file("app.inf");
    const PrivateKey key = GenerateKey();
    EXPECT_NE(ErrorOf([&] { WriteTimestamp(inf, key, kIssued); }), "(no error)");  // no signature file yet
    // Only the key that signed the signature file signs its timestamp.
    const std::string signature = AppendSignature("vellum-signature 2\n", key);
    test::WriteFile(inf + ".sig", signature);
    EXPECT_NE(ErrorOf([&] { WriteTimestamp(inf, GenerateKey(), kIssued); }).find("app.inf.sig is not signed with this key"),
              std::string::npos);
    // The refused attempt left no timestamp file behind.
    EXPECT_FALSE(std::filesystem::exists(TimestampPath(inf)));
    // The optional fourth argument sets the lifetime, here 48 hours instead of the default.
    WriteTimestamp(inf, key, kIssued, 48h);
    // The timestamp written beside the server file verifies against the exact signature file bytes
    // written above.
    const Timestamp ts = VerifyTimestamp(PublicKeyOf(key), test::ReadFile(TimestampPath(inf)), signature);
    EXPECT_EQ(ts.expires, kIssued + 48h);
}

}  // namespace
}  // namespace vellum::sign
