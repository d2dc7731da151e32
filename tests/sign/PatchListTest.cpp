// The patch list: what it binds (the server information file's bytes), every field changed after
// signing, and the lines the right key signed that no list may hold.
#include <gtest/gtest.h>

#include "model/Errors.h"
#include "sign/PatchList.h"
#include "sign/SignedLines.h"
#include "support/TextChecks.h"

namespace vellum::sign {
namespace {

using test::ErrorOf;
using test::Replaced;

// These are the server information file's bytes the list binds by hash and size, and every
// verification below is given them; the one case that appends "x" to them shows the binding is
// checked.
const std::string kListedInfo = "[TvlServer]\nVersionNumber=1.2.0\n";

// The digest sizes fixed here are what later checks look for as plain text: "old app" is 7 bytes,
// "patch" is 5 and "compressed app" is 14, so "\t7\t", "\t5\t" and "\t14\t" find the source, patch
// and compressed sizes in the signed file.
PatchList SamplePatchList()
{
    PatchList list;
    list.serverInfo = DigestOf(kListedInfo);
    list.versionNumber = "1.2.0";
    // Fields go in the order file name, method, source digest, patch digest, as the read-back test
    // below confirms field by field.
    list.patches.push_back(PatchEntry{"sub\\app.exe", "zstd-prefix", DigestOf("old app"), DigestOf("patch")});
    list.compressed.push_back(CompressedEntry{"sub\\app.exe", DigestOf("compressed app")});
    return list;
}

TEST(PatchList, SignsAndReadsBackItsLines)
{
    const PrivateKey key = GenerateKey();
    const PatchList list = SamplePatchList();
    const std::string file = SignPatchList(list, key);
    const Digest& source = list.patches[0].source;
    // The expected text fixes the line order: the format line, then version, then info with the
    // hash and the byte count of kListedInfo, then each patch line opening with its method, source
    // hash and source size.
    EXPECT_NE(file.find("vellum-patches 1\nversion\t1.2.0\ninfo\t" + list.serverInfo.sha256 + "\t" +
                        std::to_string(kListedInfo.size()) + "\npatch\tzstd-prefix\t" + source.sha256 + "\t7\t"),
              std::string::npos)
        << file;
    // Verification needs the public key, the signed text and the server information bytes it must
    // have been made for.
    const PatchList read = VerifyPatchList(PublicKeyOf(key), file, kListedInfo);
    EXPECT_EQ(read.versionNumber, "1.2.0");
    ASSERT_EQ(read.patches.size(), 1u);
    EXPECT_EQ(read.patches[0].fileName, "sub\\app.exe");
    EXPECT_EQ(read.patches[0].method, "zstd-prefix");
    EXPECT_EQ(read.patches[0].source.sha256, source.sha256);
    EXPECT_EQ(read.patches[0].source.size, 7u);
    EXPECT_EQ(read.patches[0].patch.sha256, list.patches[0].patch.sha256);
    ASSERT_EQ(read.compressed.size(), 1u);
    EXPECT_EQ(read.compressed[0].compressed.size, 14u);

    // An empty list (nothing worth a patch) is a list too.
    PatchList none = list;
    none.patches.clear();
    none.compressed.clear();
    EXPECT_TRUE(VerifyPatchList(PublicKeyOf(key), SignPatchList(none, key), kListedInfo).patches.empty());
}

TEST(PatchList, NamesItsFilesBesideTheUpdateFile)
{
    // The hash is 16 'a' then 48 'b', so the expected name shows that only the first 16 hex
    // characters name the patch file, and the source size 3 is not part of it.
    const Digest source{std::string(16, 'a') + std::string(48, 'b'), 3};
    EXPECT_EQ(PatchFileName("sub\\app.exe", source), "sub\\app.exe.aaaaaaaaaaaaaaaa.vlpatch");
    EXPECT_EQ(CompressedFileName("sub\\app.exe"), "sub\\app.exe.zst");
    EXPECT_EQ(PatchListPath("/srv/up/update.inf"), "/srv/up/update.inf.patches");
}

TEST(PatchList, EveryChangeAfterSigningIsRefused)
{
    const PrivateKey key = GenerateKey();
    const PatchList list = SamplePatchList();
    const std::string good = SignPatchList(list, key);
    // Everything before the signature line; cases re-sign it with AppendSignature so that they
    // pass the signature check and reach the parser's own rules.
    const std::string lines = good.substr(0, good.find("signature\t"));
    const std::string source = list.patches[0].source.sha256;
    const std::string patch = list.patches[0].patch.sha256;
    const std::string compressed = list.compressed[0].compressed.sha256;
    // Appending kMaxPatchListSize newlines makes the file exceed the limit whatever the length of
    // good. 18446744073709551616 is one past the largest 64-bit value. Removing "\tzstd-prefix"
    // leaves a line with a field too few, which no line kind matches.
    const struct {
        const char* what;
        std::string file;
        std::string serverInfo;
        const char* reason;
    } cases[] = {
        // Each field changed after signing: the signature refuses it before anything is read.
        {"the format line", Replaced(good, "patches 1", "patches 2"), kListedInfo, "signature does not match"},
        {"the version", Replaced(good, "version\t1.2.0", "version\t1.3.0"), kListedInfo, "signature does not match"},
        {"the server information's hash", Replaced(good, list.serverInfo.sha256.substr(0, 4), "ffff"), kListedInfo,
         "signature does not match"},
        {"the method", Replaced(good, "zstd-prefix", "zstd-prefiy"), kListedInfo, "signature does not match"},
        {"the source's hash", Replaced(good, source.substr(0, 6), "000000"), kListedInfo, "signature does not match"},
        {"the source's size", Replaced(good, "\t7\t", "\t8\t"), kListedInfo, "signature does not match"},
        {"the patch's hash", Replaced(good, patch.substr(0, 6), "000000"), kListedInfo, "signature does not match"},
        {"the patch's size", Replaced(good, "\t5\t", "\t50\t"), kListedInfo, "signature does not match"},
        {"the patch's file name", Replaced(good, "\tsub\\app.exe\n", "\tsub\\app.ex_\n"), kListedInfo,
         "signature does not match"},
        {"the compressed file's hash", Replaced(good, compressed.substr(0, 6), "000000"), kListedInfo,
         "signature does not match"},
        {"the compressed file's size", Replaced(good, "\t14\t", "\t41\t"), kListedInfo, "signature does not match"},
        {"a line taken out", Replaced(good, lines.substr(lines.find("compressed\t")), ""), kListedInfo,
         "signature does not match"},
        {"the signature", Replaced(good, "signature\t", "signature\tA"), kListedInfo, "no Ed25519 signature"},
        {"another key", SignPatchList(list, GenerateKey()), kListedInfo, "signature does not match"},
        {"no signature line", lines, kListedInfo, "does not end with a signature line"},
        {"larger than any patch list", good + std::string(kMaxPatchListSize, '\n'), kListedInfo,
         "larger than 4194304 bytes"},
        // Signed as it is, but for another server information file than the one served beside it.
        {"another server information", good, kListedInfo + "x", "made for another server information file"},
        // Lines that the right key signed, but that no patch list may hold.
        {"a control character in a name", AppendSignature(Replaced(lines, "app.exe\n", "app\x01.exe\n"), key),
         kListedInfo, "control character"},
        {"a line of no kind", AppendSignature(lines + "note\tx\n", key), kListedInfo, "patch or compressed expected"},
        {"a field too few", AppendSignature(Replaced(lines, "\tzstd-prefix", ""), key), kListedInfo,
         "patch or compressed expected"},
        {"an empty method", AppendSignature(Replaced(lines, "zstd-prefix", ""), key), kListedInfo, "empty method"},
        {"a size with a leading zero", AppendSignature(Replaced(lines, "\t7\t", "\t07\t"), key), kListedInfo,
         "not a size"},
        {"a size beyond 64 bits", AppendSignature(Replaced(lines, "\t7\t", "\t18446744073709551616\t"), key),
         kListedInfo, "not a size"},
        {"a hash in capitals", AppendSignature(Replaced(lines, source, std::string(64, 'A')), key), kListedInfo,
         "not a SHA-256"},
        {"no version line", AppendSignature(Replaced(lines, "version\t1.2.0\n", ""), key), kListedInfo,
         "version expected"},
        {"another form", AppendSignature(Replaced(lines, "vellum-patches 1", "vellum-signature 2"), key),
         kListedInfo, "not of the form \"vellum-patches 1\""},
    };
    // Each case is checked with the test's own key, so "another key" fails only because a
    // different key signed it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = ErrorOf([&] { VerifyPatchList(PublicKeyOf(key), c.file, c.serverInfo); });
        // ErrorOf yields "(no error)" when nothing is thrown, which holds none of the reasons, so
        // a file that verifies fails its case.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// Signing checks the same rules the reader keeps, refusing empty fields, control characters and
// missing hashes before any text is written.
TEST(PatchList, RefusesToSignWhatItCouldNotReadBack)
{
    const PrivateKey key = GenerateKey();
    const struct {
        const char* what;
        std::function<void(PatchList&)> change;
        const char* reason;
    } cases[] = {
        {"a tab in a file name", [](PatchList& l) { l.patches[0].fileName = "a\tb"; }, "control character"},
        {"an empty compressed file name", [](PatchList& l) { l.compressed[0].fileName.clear(); }, "is empty"},
        {"a newline in the method", [](PatchList& l) { l.patches[0].method = "zstd\n"; }, "control character"},
        {"no version", [](PatchList& l) { l.versionNumber.clear(); }, "is empty"},
        {"a source without a hash", [](PatchList& l) { l.patches[0].source.sha256.clear(); }, "has no SHA-256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh sample list for each case, so every change is tested alone on an otherwise valid
        // list.
        PatchList list = SamplePatchList();
        c.change(list);
        EXPECT_NE(ErrorOf([&] { SignPatchList(list, key); }).find(c.reason), std::string::npos);
    }
}

}  // namespace
}  // namespace vellum::sign
