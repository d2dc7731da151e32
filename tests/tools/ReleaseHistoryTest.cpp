// The publisher's release history: each signed release recorded, patches from the kept earlier
// versions beside the update's files, the signed patch list, and what goes when versions age out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "delta/Patch.h"
#include "deploy/ProjectSigning.h"
#include "deploy/PublishedPatches.h"
#include "deploy/ReleaseHistory.h"
#include "model/TvlServer.h"
#include "platform/SaveModelFile.h"
#include "sign/Keys.h"
#include "sign/PatchList.h"
#include "sign/UpdateFolder.h"
#include "support/Noise.h"
#include "support/TempFolder.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;
using test::Noise;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// A program that changes a little from version to version: most of its bytes stay.
std::string Program(const std::string& version) { return Noise(64 * 1024, 1) + "build " + version; }

class ReleaseHistoryTest : public ::testing::Test {
public:
    // Signs version `version` of app_01.inf, whose files are `files` (FileName -> bytes) in the
    // update folder release/, and records it with the last `keep` earlier versions.
    deploy::RecordedRelease Release(const std::string& version, const std::map<std::string, std::string>& files,
                                    int keep = 3)
    {
        fs::remove_all(updateFolder);
        TvlServer server;
        server.VersionNumber = version;
        for (const auto& [name, bytes] : files) {
            server.ServerFiles.Add().FileName = name;
            const std::string path = sign::LocalFilePath(updateFolder, name);
            fs::create_directories(fs::path(path).parent_path());
            WriteFile(path, bytes);
        }
        // The patches of before stay in the update folder, as when a build replaces its files.
        for (const auto& [name, bytes] : madeFiles)
            WriteFile(sign::LocalFilePath(updateFolder, name), bytes);
        platform::SaveModelFile(serverFile, server);
        sign::SignServerFile(serverFile, updateFolder, key);
        deploy::RecordedRelease recorded = deploy::RecordRelease(serverFile, updateFolder, key, releases, keep);
        madeFiles.clear();
        if (const auto list = deploy::ReadPatchList(serverFile, sign::PublicKeyOf(key)))
            for (const std::string& name : deploy::PatchListFiles(*list))
                madeFiles[name] = ReadFile(sign::LocalFilePath(updateFolder, name));
        return recorded;
    }

    // The standard release: a program that changes a little, a library that never changes, and
    // data that is new every time.
    deploy::RecordedRelease Standard(const std::string& version, int keep = 3)
    {
        return Release(version,
                       {{"app.bin", Program(version)},
                        {"lib\\same.dll", std::string(20000, 'L')},
                        {"data.bin", Noise(8000, static_cast<unsigned>(std::hash<std::string>{}(version)))}},
                       keep);
    }

    sign::PatchList List() const
    {
        const auto list = deploy::ReadPatchList(serverFile, sign::PublicKeyOf(key));
        EXPECT_TRUE(list);
        return list.value_or(sign::PatchList{});
    }

    std::vector<std::string> Recorded() const
    {
        std::vector<std::string> versions;
        for (const fs::directory_entry& entry : fs::directory_iterator(releases + "/app_01.inf"))
            versions.push_back(entry.path().filename().string());
        std::sort(versions.begin(), versions.end());
        return versions;
    }

    // The patch files lying in the update folder, by name.
    std::set<std::string> PatchFilesInUpdateFolder() const
    {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(updateFolder))
            if (entry.path().extension() == ".vlpatch")
                names.insert(fs::relative(entry.path(), updateFolder).string());
        return names;
    }

    TempFolder folder;
    std::string updateFolder = folder.file("release");
    std::string serverFile = folder.file("app_01.inf");
    std::string releases = folder.file("releases");
    sign::PrivateKey key = sign::GenerateKey();
    std::map<std::string, std::string> madeFiles;
};

TEST_F(ReleaseHistoryTest, PatchesComeFromTheNewestKeptVersionsOnly)
{
    struct Case {
        int earlier;                         // versions released before 2.0
        std::vector<std::string> patchedFrom;  // newest first
        std::vector<std::string> recorded;     // the releases folder afterwards
    };
    // Version numbers compare part by part: 1.10 is newer than 1.9.
    const Case cases[] = {
        {0, {}, {"2.0"}},
        {1, {"1.8"}, {"1.8", "2.0"}},
        {3, {"1.10", "1.9", "1.8"}, {"1.10", "1.8", "1.9", "2.0"}},
        {5, {"1.12", "1.11", "1.10"}, {"1.10", "1.11", "1.12", "2.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.earlier);
        fs::remove_all(releases);
        madeFiles.clear();
        for (int i = 0; i < c.earlier; ++i)
            Standard("1." + std::to_string(8 + i));
        const deploy::RecordedRelease recorded = Standard("2.0");
        EXPECT_EQ(recorded.earlier, c.patchedFrom);
        EXPECT_EQ(Recorded(), c.recorded);

        const sign::PatchList list = List();
        EXPECT_EQ(list.versionNumber, "2.0");
        // Only the program is patched: the library never changed, and a patch of data that is new
        // every time saves nothing.
        ASSERT_EQ(list.patches.size(), c.patchedFrom.size());
        std::set<std::string> listed;
        for (std::size_t i = 0; i < list.patches.size(); ++i) {
            const sign::PatchEntry& patch = list.patches[i];
            EXPECT_EQ(patch.fileName, "app.bin");
            const std::string source = releases + "/app_01.inf/" + c.patchedFrom[i] + "/app.bin";
            EXPECT_EQ(patch.source.sha256, sign::DigestOf(Program(c.patchedFrom[i])).sha256);
            const std::string name = sign::PatchFileName(patch.fileName, patch.source);
            listed.insert(name);
            const std::string made = folder.file("made");
            delta::ApplyPatch(patch.method, source, sign::LocalFilePath(updateFolder, name), made,
                              Program("2.0").size());
            EXPECT_EQ(ReadFile(made), Program("2.0"));
            EXPECT_LT(patch.patch.size, 1000u);
        }
        // Patches from versions no longer kept are gone from the update folder.
        EXPECT_EQ(PatchFilesInUpdateFolder(), listed);

        // The library and the program are offered compressed; neither the program nor the data
        // compress, so neither is offered so.
        ASSERT_EQ(list.compressed.size(), 1u);
        EXPECT_EQ(list.compressed[0].fileName, "lib\\same.dll");
        const std::string unpacked = folder.file("unpacked");
        delta::DecompressFile(updateFolder + "/lib/same.dll.zst", unpacked, 20000);
        EXPECT_EQ(ReadFile(unpacked), std::string(20000, 'L'));
        EXPECT_FALSE(fs::exists(updateFolder + "/app.bin.zst"));
        EXPECT_NO_THROW(deploy::CheckPatchFiles(list, updateFolder));
    }
}

TEST_F(ReleaseHistoryTest, SigningAVersionAgainReplacesItsRecording)
{
    Release("1.0", {{"app.bin", Program("1.0")}});
    Release("1.1", {{"app.bin", Program("1.1 broken")}});
    const deploy::RecordedRelease fixed = Release("1.1", {{"app.bin", Program("1.1 fixed")}});
    EXPECT_EQ(fixed.earlier, std::vector<std::string>{"1.0"});
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"1.0", "1.1"}));
    EXPECT_EQ(ReadFile(releases + "/app_01.inf/1.1/app.bin"), Program("1.1 fixed"));
    // The next version is patched from the fixed one.
    Release("1.2", {{"app.bin", Program("1.2")}});
    const sign::PatchList list = List();
    ASSERT_EQ(list.patches.size(), 2u);
    EXPECT_EQ(list.patches[0].source.sha256, sign::DigestOf(Program("1.1 fixed")).sha256);
}

TEST_F(ReleaseHistoryTest, NothingToOfferWritesNoList)
{
    // Files that neither compress nor changed: no patch, no compressed file, no list to upload.
    Release("1.0", {{"app.bin", Program("1.0")}, {"tiny.txt", "tiny"}});
    Release("1.1", {{"app.bin", Program("1.0")}, {"tiny.txt", "tiny"}});
    EXPECT_FALSE(fs::exists(sign::PatchListPath(serverFile)));
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"1.0", "1.1"}));
}

TEST_F(ReleaseHistoryTest, AFileListedTwiceIsRecordedOnce)
{
    fs::create_directories(updateFolder);
    WriteFile(updateFolder + "/notes.txt", std::string(5000, 'n'));
    TvlServer server;
    server.VersionNumber = "1.0";
    server.ServerFiles.Add().FileName = "notes.txt";
    server.ServerFiles.Add().FileName = "notes.txt";
    platform::SaveModelFile(serverFile, server);
    sign::SignServerFile(serverFile, updateFolder, key);
    deploy::RecordRelease(serverFile, updateFolder, key, releases, 3);
    EXPECT_EQ(List().compressed.size(), 1u);
    EXPECT_EQ(ReadFile(releases + "/app_01.inf/1.0/notes.txt"), std::string(5000, 'n'));
}

TEST_F(ReleaseHistoryTest, MadeFilesNeverReplaceTheUpdatesOwnFiles)
{
    // "notes.txt.zst" is an update file, and the compressed name of "notes.txt".
    const std::string notes(5000, 'n');
    Release("1.0", {{"notes.txt", notes}, {"notes.txt.zst", "the publisher's own archive"}, {"other.txt", notes}});
    EXPECT_EQ(ReadFile(updateFolder + "/notes.txt.zst"), "the publisher's own archive");
    const sign::PatchList list = List();
    ASSERT_EQ(list.compressed.size(), 1u);
    EXPECT_EQ(list.compressed[0].fileName, "other.txt");
}

TEST_F(ReleaseHistoryTest, WhatCannotBeRecordedIsRefusedAndLeavesNoList)
{
    struct Case {
        const char* what;
        std::function<void(ReleaseHistoryTest&)> before;  // after signing, before recording
        const char* error;
    };
    const Case cases[] = {
        {"a file changed after signing",
         [](ReleaseHistoryTest& t) { WriteFile(t.updateFolder + "/app.bin", Program("other")); }, "app.bin differs"},
        {"another key's signature",
         [](ReleaseHistoryTest& t) { sign::SignServerFile(t.serverFile, t.updateFolder, sign::GenerateKey()); },
         "signature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Release("1.0", {{"app.bin", Program("1.0")}, {"notes.txt", std::string(5000, 'n')}});
        ASSERT_TRUE(fs::exists(sign::PatchListPath(serverFile)));
        TvlServer server;
        server.VersionNumber = "1.1";
        server.ServerFiles.Add().FileName = "app.bin";
        server.ServerFiles.Add().FileName = "notes.txt";
        WriteFile(updateFolder + "/app.bin", Program("1.1"));
        platform::SaveModelFile(serverFile, server);
        sign::SignServerFile(serverFile, updateFolder, key);
        c.before(*this);
        try {
            deploy::RecordRelease(serverFile, updateFolder, key, releases, 3);
            ADD_FAILURE() << "recorded";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(sign::PatchListPath(serverFile)));
        EXPECT_EQ(Recorded(), std::vector<std::string>{"1.0"});
    }
}

TEST_F(ReleaseHistoryTest, AVersionNumberThatIsNoFolderNameIsRefused)
{
    for (const char* version : {"", "..", "../1.0", "1.0/x", ".hidden"}) {
        SCOPED_TRACE(version);
        try {
            Release(version, {{"app.bin", Program("1.0")}});
            ADD_FAILURE() << "recorded";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("cannot name a folder"), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(fs::exists(releases + "/1.0"));
}

TEST_F(ReleaseHistoryTest, AStaleListGoesAndACurrentOneStays)
{
    Release("1.0", {{"app.bin", Program("1.0")}});
    Release("1.1", {{"app.bin", Program("1.1")}});
    // Signed again as it is (a new timestamp): the list still belongs to it.
    sign::SignServerFile(serverFile, updateFolder, key);
    deploy::RemoveStalePatchList(serverFile, sign::PublicKeyOf(key));
    EXPECT_TRUE(fs::exists(sign::PatchListPath(serverFile)));
    // Changed and signed again: the list names another release.
    TvlServer server;
    server.VersionNumber = "1.2";
    server.ServerFiles.Add().FileName = "app.bin";
    platform::SaveModelFile(serverFile, server);
    sign::SignServerFile(serverFile, updateFolder, key);
    deploy::RemoveStalePatchList(serverFile, sign::PublicKeyOf(key));
    EXPECT_FALSE(fs::exists(sign::PatchListPath(serverFile)));
}

TEST(KeptReleasesTest, TheProjectFileSaysHowManyVersionsArePatchedFrom)
{
    TempFolder folder;
    const std::string project = folder.file("app.dat");
    WriteFile(project, "[Product]\nTitle=App\n");
    EXPECT_EQ(deploy::ReadKeptReleases(project), deploy::kDefaultKeptReleases);  // not set
    const struct {
        const char* line;
        int kept;  // -1: refused
    } cases[] = {{"0", 0}, {"3", 3}, {"100", 100}, {"101", -1}, {"-1", -1}, {"three", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        WriteFile(project, std::string("[Signing]\nOn=1\nKeptReleases=") + c.line + "\n");
        if (c.kept >= 0) {
            EXPECT_EQ(deploy::ReadKeptReleases(project), c.kept);
            continue;
        }
        try {
            deploy::ReadKeptReleases(project);
            ADD_FAILURE() << "taken";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("KeptReleases="), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace vellum
