// Updates that send what changed, end to end: a signed update with a patch list beside its
// signature file, served by nginx, installed by the real agent and updater. An installed file of
// an earlier version is made from its patch, a new file from its compressed copy, and every way a
// patch can be wrong ends in the whole file: the product's files are the release's in every case.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>

#include "AgentFixture.h"
#include "delta/Patch.h"
#include "model/Moment.h"
#include "sign/Keys.h"
#include "sign/Manifest.h"
#include "sign/PatchList.h"
#include "sign/Timestamp.h"

namespace vellum::test {
namespace {

// Bytes that compress poorly, as machine code does, the same for the same seed.
std::string DeltaNoise(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Version `n` of the product's data file: the same large body with a few changes of each version.
std::string DataVersion(int n)
{
    std::string bytes = DeltaNoise(200'000, 7);
    for (int v = 1; v <= n; ++v) {
        bytes.insert(static_cast<std::size_t>(v) * 20'000, DeltaNoise(500, 100 + v));
        bytes[static_cast<std::size_t>(v) * 31'000] ^= 0x5A;
    }
    return bytes;
}

constexpr int kReleaseVersion = 4;  // the data file the update brings; 1 to 3 are earlier ones

class DeltaUpdateTest : public AgentE2eTest {
protected:
    void SetUp() override
    {
        AgentE2eTest::SetUp();
        sign::WritePublicKey(Dir() + "vl.pub", sign::PublicKeyOf(key));
        release = {{"data.txt", DataVersion(kReleaseVersion)}, {"lib/extra.dat", DeltaNoise(50'000, 9) + "end"}};
        server.ServerFiles.Clear();
        MakeServer(server, "http:");
        for (int i = 0; i < server.ServerFiles.Count(); ++i) {
            TServerFile& file = server.ServerFiles.Item(i);
            file.FileSize = static_cast<std::int32_t>(release.at(file.FileName).size());
        }
    }

    // The update, its signature and timestamp, as a release is published.
    void PublishRelease()
    {
        Publish(server, release);
        const sign::Manifest manifest = sign::MakeManifest(server, StreamOf(server), [&](const std::string& name) {
            return sign::DigestOf(release.at(name));
        });
        const std::string signature = sign::SignManifest(manifest, key);
        PublishBeside("update_01.inf.sig", signature);
        PublishBeside("update_01.inf.ts",
                      sign::SignTimestamp(sign::MakeTimestamp(signature, Now(), std::chrono::hours(24)), key));
    }

    // Serves `bytes` as `name` below the update's folder, beside its files.
    void Serve(const std::string& name, const std::string& bytes) const
    {
        servers.PutFile(HttpPath().substr(1) + "files/" + name, bytes);
    }

    // A patch of data.txt, made with the library as the publisher does (with `method`, or the one
    // that makes it smallest), and its method.
    struct MadePatch {
        std::string bytes;
        std::string method;
    };
    MadePatch PatchOf(const std::string& from, const std::string& to, std::string_view method = {}) const
    {
        WriteFile(scratch.file("from"), from);
        WriteFile(scratch.file("to"), to);
        const std::string made = delta::MakePatch(scratch.file("from"), scratch.file("to"), scratch.file("patch"), method);
        return {ReadFile(scratch.file("patch")), made};
    }
    std::string Compressed(const std::string& bytes) const
    {
        WriteFile(scratch.file("whole"), bytes);
        delta::CompressFile(scratch.file("whole"), scratch.file("whole.zst"));
        return ReadFile(scratch.file("whole.zst"));
    }

    // Adds a patch of data.txt for the installed `source` to the list and serves `served` for it
    // (the patch itself unless given).
    void AddPatch(const std::string& source, const MadePatch& patch, const std::string* served = nullptr)
    {
        const sign::Digest digest = sign::DigestOf(source);
        list.patches.push_back({"data.txt", patch.method, digest, sign::DigestOf(patch.bytes)});
        Serve(sign::PatchFileName("data.txt", digest), served ? *served : patch.bytes);
    }
    void AddCompressed(const std::string& name)
    {
        const std::string bytes = Compressed(release.at(name));
        list.compressed.push_back({name, sign::DigestOf(bytes)});
        Serve(sign::CompressedFileName(name), bytes);
    }
    void PublishList(const sign::PrivateKey& signer)
    {
        list.serverInfo = sign::DigestOf(StreamOf(server));
        list.versionNumber = server.VersionNumber;
        PublishBeside("update_01.inf.patches", sign::SignPatchList(list, signer));
    }

    // The names fetched below the update's folder, as nginx answered them, in order.
    std::vector<std::string> Fetched() const
    {
        std::vector<std::string> names;
        const std::string prefix = HttpPath() + "files/";
        for (const std::string& line : Requests("files/")) {
            const std::size_t start = line.find(' ') + 1;
            const std::string uri = line.substr(start, line.find(' ', start) - start);
            names.push_back(uri.substr(prefix.size()));
        }
        return names;
    }
    void ExpectRelease() const
    {
        for (const auto& [name, bytes] : release)
            EXPECT_TRUE(ContentOf(Dir() + name) == bytes) << name << " is not the release's";
    }

    sign::PrivateKey key = sign::GenerateKey();
    TvlServer server;
    std::map<std::string, std::string> release;
    sign::PatchList list;
    TempFolder scratch;
};

std::string PatchName(const std::string& source) { return sign::PatchFileName("data.txt", sign::DigestOf(source)); }

TEST_F(DeltaUpdateTest, EachEarlierVersionIsUpdatedByItsOwnPatch)
{
    const std::string target = DataVersion(kReleaseVersion);
    for (int installed = 1; installed < kReleaseVersion; ++installed) {
        SCOPED_TRACE("installed version " + std::to_string(installed));
        TearDown();
        SetUp();
        list = {};
        WriteFile(Dir() + "data.txt", DataVersion(installed));
        PublishRelease();
        // Each method once: the earliest version's patch with the prefix method, the next with the
        // suffix-sorting one, the last with whichever is smaller.
        const std::string_view methods[] = {delta::kZstdPrefix, delta::kBsdiffZstd, {}};
        for (int from = 1; from < kReleaseVersion; ++from)
            AddPatch(DataVersion(from), PatchOf(DataVersion(from), target, methods[from - 1]));
        AddCompressed("data.txt");
        AddCompressed("lib/extra.dat");
        PublishList(key);
        WriteClient();

        const AgentRun run = RunAgent({}, "Yes,Ok,Ok");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        ExpectRelease();
        // Only its own patch for the installed file, and the compressed copy of the new one.
        EXPECT_EQ(Fetched(), (std::vector<std::string>{PatchName(DataVersion(installed)), "lib/extra.dat.zst"}));
        EXPECT_NE(LogText().find("Patched: "), std::string::npos) << LogText();
        const std::size_t patchSize = PatchOf(DataVersion(installed), target).bytes.size();
        EXPECT_LT(patchSize * 20, target.size()) << "a patch of a few changes is a small part of the file";
    }
}

TEST_F(DeltaUpdateTest, AnythingWrongWithAPatchEndsInTheWholeFile)
{
    const std::string installed = DataVersion(3);
    const std::string target = DataVersion(kReleaseVersion);
    const MadePatch patch = PatchOf(installed, target, delta::kZstdPrefix);
    const MadePatch suffix = PatchOf(installed, target, delta::kBsdiffZstd);
    const std::string whole = "data.txt";
    const std::string zst = "data.txt.zst";
    struct Case {
        const char* what;
        std::function<void()> publish;  // the patch list's entries for data.txt and what is served
        std::string installedBytes;
        std::vector<std::string> fetched;  // below files/, in order (lib/extra.dat.zst last)
        std::string logged;
        bool signedList = true;
    };
    MadePatch corrupt = patch;
    corrupt.bytes[corrupt.bytes.size() / 2] ^= 0x01;
    const MadePatch truncated{patch.bytes.substr(0, patch.bytes.size() - 100), patch.method};
    const std::string padded = patch.bytes + std::string(200'000, 'x');
    const Case cases[] = {
        {"an installed file changed locally: the compressed file",
         [&] {
             AddPatch(installed, patch);
             AddCompressed("data.txt");
         },
         installed + "local change", {zst}, "Decompressed: "},
        {"an installed file changed locally, no compressed file: the whole file", [&] { AddPatch(installed, patch); },
         installed + "local change", {whole}, "Download of installation files completed"},
        {"a corrupt patch",
         [&] { AddPatch(installed, corrupt); }, installed, {PatchName(installed), whole}, "is damaged"},
        {"a truncated patch",
         [&] { AddPatch(installed, truncated); }, installed, {PatchName(installed), whole}, "not a single zstd frame"},
        {"a patch made from another source",
         [&] { AddPatch(installed, PatchOf(DataVersion(2), target, delta::kZstdPrefix)); }, installed,
         {PatchName(installed), whole}, "is damaged"},
        // The suffix-sorting method cannot tell a wrong source: the result's check does.
        {"a patch of the other method made from another source",
         [&] { AddPatch(installed, PatchOf(DataVersion(2), target, delta::kBsdiffZstd)); }, installed,
         {PatchName(installed), whole}, "its SHA-256 is not the signed one"},
        {"a truncated patch of the other method",
         [&] { AddPatch(installed, {suffix.bytes.substr(0, suffix.bytes.size() - 100), suffix.method}); }, installed,
         {PatchName(installed), whole}, "is damaged"},
        {"a patch that makes more than the signed file",
         [&] { AddPatch(installed, PatchOf(installed, target + "tail", delta::kZstdPrefix)); }, installed,
         {PatchName(installed), whole},
         "makes more than"},
        {"a server that sends more than the patch's signed size",
         [&] { AddPatch(installed, patch, &padded); }, installed, {PatchName(installed), whole},
         "File too large: more than " + std::to_string(patch.bytes.size()) + " bytes received."},
        {"a patch served in place of another of the same size",
         [&] {
             AddPatch(installed, patch);
             Serve(PatchName(installed), corrupt.bytes);
         },
         installed, {PatchName(installed), whole}, "its SHA-256 is not the signed one"},
        {"a patch list signed with another key", [&] { AddPatch(installed, patch); }, installed, {whole},
         "The signature does not match", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        list = {};
        WriteFile(Dir() + "data.txt", c.installedBytes);
        PublishRelease();
        c.publish();
        AddCompressed("lib/extra.dat");
        const sign::PrivateKey other = sign::GenerateKey();
        PublishList(c.signedList ? key : other);
        WriteClient();

        const AgentRun run = RunAgent({}, "Yes,Ok,Ok");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        ExpectRelease();
        std::vector<std::string> fetched = c.fetched;
        // The new file comes compressed, but from a list that is not taken.
        fetched.insert(c.signedList ? fetched.begin() + 1 : fetched.end(), c.signedList ? "lib/extra.dat.zst"
                                                                                         : "lib/extra.dat");
        std::vector<std::string> got = Fetched();
        std::sort(got.begin(), got.end());
        std::sort(fetched.begin(), fetched.end());
        EXPECT_EQ(got, fetched);
        EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
    }
}

TEST_F(DeltaUpdateTest, WithoutAPatchListTheFilesComeWhole)
{
    PublishRelease();
    WriteClient();
    const AgentRun run = RunAgent({}, "Yes,Ok,Ok");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectRelease();
    std::vector<std::string> got = Fetched();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"data.txt", "lib/extra.dat"}));
    EXPECT_NE(LogText().find("No patch list update_01.inf.patches (the server answered 404)"), std::string::npos)
        << LogText();
}

}  // namespace
}  // namespace vellum::test
