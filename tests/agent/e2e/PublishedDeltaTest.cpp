// The publisher's side and the agent's meet: releases signed and recorded as the manager and
// vlstream sign --releases record them, uploaded as the instructions say, and an installed earlier
// version updated by the patch the publisher made for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "AgentFixture.h"
#include "deploy/PublishedPatches.h"
#include "deploy/ReleaseHistory.h"
#include "platform/SaveModelFile.h"
#include "sign/Keys.h"
#include "sign/PatchList.h"
#include "sign/UpdateFolder.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;

// The product's data file in version `n`: one body that changes in a few places per version.
std::string PublishedData(int n)
{
    std::mt19937 random(11);
    std::string bytes(150'000, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    for (int v = 1; v <= n; ++v)
        bytes.replace(static_cast<std::size_t>(v) * 17'000, 40, std::string(40, static_cast<char>('a' + v)));
    return bytes;
}

class PublishedDeltaTest : public AgentE2eTest {
protected:
    // Signs and records version `version` of update_01.inf from the update folder, as a signing
    // with the project's releases folder does.
    void SignAndRecord(const std::string& version, int data)
    {
        WriteFile(release / "data.txt", PublishedData(data));
        server.VersionNumber = version;
        for (int i = 0; i < server.ServerFiles.Count(); ++i) {
            TServerFile& file = server.ServerFiles.Item(i);
            file.FileSize = static_cast<std::int32_t>(fs::file_size(sign::LocalFilePath(release.string(), file.FileName)));
        }
        platform::SaveModelFile(serverFile, server);
        sign::SignServerFile(serverFile, release.string(), key);
        deploy::RecordRelease(serverFile, release.string(), key, publisher.file("releases"), 5);
    }

    // Uploads what the instructions name: the update's files with the patches and compressed
    // files beside them, the patch list, signature and timestamp beside the server file.
    void Upload()
    {
        std::map<std::string, std::string> contents;
        for (int i = 0; i < server.ServerFiles.Count(); ++i) {
            const std::string& name = server.ServerFiles.Item(i).FileName;
            contents[name] = ReadFile(sign::LocalFilePath(release.string(), name));
        }
        Publish(server, contents);
        for (const char* beside : {".sig", ".ts", ".patches"})
            PublishBeside(std::string("update_01.inf") + beside, ReadFile(serverFile + beside));
        const auto list = deploy::ReadPatchList(serverFile, sign::PublicKeyOf(key));
        ASSERT_TRUE(list);
        for (const std::string& name : deploy::PatchListFiles(*list))
            servers.PutFile(HttpPath().substr(1) + "files/" + name,
                            ReadFile(sign::LocalFilePath(release.string(), name)));
    }

    std::vector<std::string> Fetched() const
    {
        std::vector<std::string> names;
        const std::string prefix = HttpPath() + "files/";
        for (const std::string& line : Requests("files/")) {
            const std::size_t start = line.find(' ') + 1;
            names.push_back(line.substr(start, line.find(' ', start) - start).substr(prefix.size()));
        }
        return names;
    }

    sign::PrivateKey key = sign::GenerateKey();
    TvlServer server;
    TempFolder publisher;
    fs::path release = publisher.path() / "release";
    std::string serverFile = publisher.file("update_01.inf");
};

TEST_F(PublishedDeltaTest, EachRecordedVersionIsUpdatedByThePatchThePublisherMade)
{
    for (int installed : {1, 2}) {
        SCOPED_TRACE("installed version " + std::to_string(installed));
        TearDown();
        SetUp();
        sign::WritePublicKey(Dir() + "vl.pub", sign::PublicKeyOf(key));
        server.ServerFiles.Clear();
        MakeServer(server, "http:");
        fs::create_directories(release / "lib");
        WriteFile(release / "lib/extra.dat", std::string(30'000, 'x'));  // new to the product, compresses
        SignAndRecord("0.98", 1);
        SignAndRecord("0.99", 2);
        SignAndRecord("1.01", 3);
        Upload();
        WriteFile(Dir() + "data.txt", PublishedData(installed));
        WriteClient();

        const AgentRun run = RunAgent({}, "Yes,Ok,Ok");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(ContentOf(Dir() + "data.txt") == PublishedData(3));
        EXPECT_TRUE(ContentOf(Dir() + "lib/extra.dat") == std::string(30'000, 'x'));
        // Only the patch for the installed version, and the new file compressed.
        EXPECT_EQ(Fetched(), (std::vector<std::string>{sign::PatchFileName("data.txt", sign::DigestOf(PublishedData(installed))),
                                                       "lib/extra.dat.zst"}))
            << LogText();
    }
}

}  // namespace
}  // namespace vellum::test
