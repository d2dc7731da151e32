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
public:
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

// Each way a patch can be wrong, a case of its own (an agent run each). The installed file is
// version 3; "patch" in `fetched` stands for its patch's name.
class DeltaUpdateFallback;
struct FallbackCase {
    const char* name;
    std::function<void(DeltaUpdateFallback&)> publish;  // the list's entries for data.txt, what is served
    std::vector<std::string> fetched;                   // below files/, besides lib/extra.dat(.zst)
    const char* logged;
    bool locallyChanged = false;
    bool signedList = true;
};
void PrintTo(const FallbackCase& c, std::ostream* out) { *out << c.name; }

class DeltaUpdateFallback : public DeltaUpdateTest, public ::testing::WithParamInterface<FallbackCase> {
protected:
    void SetUp() override
    {
        DeltaUpdateTest::SetUp();
        installed = DataVersion(3);
        target = DataVersion(kReleaseVersion);
        patch = PatchOf(installed, target, delta::kZstdPrefix);
    }

public:
    MadePatch Corrupt(MadePatch p) const
    {
        p.bytes[p.bytes.size() / 2] ^= 0x01;
        return p;
    }
    MadePatch Truncated(MadePatch p) const
    {
        p.bytes.resize(p.bytes.size() - 100);
        return p;
    }

    std::string installed, target;
    MadePatch patch;
};

TEST_P(DeltaUpdateFallback, EndsInTheRelease)
{
    const FallbackCase& c = GetParam();
    WriteFile(Dir() + "data.txt", c.locallyChanged ? installed + "local change" : installed);
    PublishRelease();
    c.publish(*this);
    AddCompressed("lib/extra.dat");
    const sign::PrivateKey other = sign::GenerateKey();
    PublishList(c.signedList ? key : other);
    WriteClient();

    const AgentRun run = RunAgent({}, "Yes,Ok,Ok");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectRelease();
    std::vector<std::string> fetched;
    for (const std::string& name : c.fetched)
        fetched.push_back(name == "patch" ? PatchName(installed) : name);
    // The new file comes compressed, unless the list is not taken.
    fetched.push_back(c.signedList ? "lib/extra.dat.zst" : "lib/extra.dat");
    std::vector<std::string> got = Fetched();
    std::sort(got.begin(), got.end());
    std::sort(fetched.begin(), fetched.end());
    EXPECT_EQ(got, fetched);
    EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeltaUpdateFallback,
    ::testing::Values(
        FallbackCase{"ChangedLocallyTakesTheCompressedFile",
                     [](DeltaUpdateFallback& f) {
                         f.AddPatch(f.installed, f.patch);
                         f.AddCompressed("data.txt");
                     },
                     {"data.txt.zst"}, "Decompressed: ", true},
        FallbackCase{"ChangedLocallyWithoutACompressedFile",
                     [](DeltaUpdateFallback& f) { f.AddPatch(f.installed, f.patch); }, {"data.txt"},
                     "Download of installation files completed", true},
        FallbackCase{"CorruptPatch", [](DeltaUpdateFallback& f) { f.AddPatch(f.installed, f.Corrupt(f.patch)); },
                     {"patch", "data.txt"}, "is damaged"},
        FallbackCase{"TruncatedPatch", [](DeltaUpdateFallback& f) { f.AddPatch(f.installed, f.Truncated(f.patch)); },
                     {"patch", "data.txt"}, "not a single zstd frame"},
        FallbackCase{"TruncatedPatchOfTheSuffixMethod",
                     [](DeltaUpdateFallback& f) {
                         f.AddPatch(f.installed, f.Truncated(f.PatchOf(f.installed, f.target, delta::kBsdiffZstd)));
                     },
                     {"patch", "data.txt"}, "is damaged"},
        FallbackCase{"PatchFromAnotherSource",
                     [](DeltaUpdateFallback& f) {
                         f.AddPatch(f.installed, f.PatchOf(DataVersion(2), f.target, delta::kZstdPrefix));
                     },
                     {"patch", "data.txt"}, "is damaged"},
        // The suffix-sorting method cannot tell a wrong source: the result's check does.
        FallbackCase{"PatchOfTheSuffixMethodFromAnotherSource",
                     [](DeltaUpdateFallback& f) {
                         f.AddPatch(f.installed, f.PatchOf(DataVersion(2), f.target, delta::kBsdiffZstd));
                     },
                     {"patch", "data.txt"}, "its SHA-256 is not the signed one"},
        FallbackCase{"PatchThatMakesMoreThanTheSignedFile",
                     [](DeltaUpdateFallback& f) {
                         f.AddPatch(f.installed, f.PatchOf(f.installed, f.target + "tail", delta::kZstdPrefix));
                     },
                     {"patch", "data.txt"}, "makes more than"},
        FallbackCase{"ServerSendsMoreThanThePatchsSignedSize",
                     [](DeltaUpdateFallback& f) {
                         const std::string padded = f.patch.bytes + std::string(200'000, 'x');
                         f.AddPatch(f.installed, f.patch, &padded);
                     },
                     {"patch", "data.txt"}, "File too large: more than "},
        FallbackCase{"AnotherPatchOfTheSameSize",
                     [](DeltaUpdateFallback& f) {
                         f.AddPatch(f.installed, f.patch);
                         f.Serve(PatchName(f.installed), f.Corrupt(f.patch).bytes);
                     },
                     {"patch", "data.txt"}, "its SHA-256 is not the signed one"},
        FallbackCase{"ListSignedWithAnotherKey", [](DeltaUpdateFallback& f) { f.AddPatch(f.installed, f.patch); },
                     {"data.txt"}, "The signature does not match", false, false}),
    [](const auto& row) { return std::string(row.param.name); });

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
