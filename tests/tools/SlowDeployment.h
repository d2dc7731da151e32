#pragma once
// A deployment that takes its time: the server information file app_01.inf lies on nginx, and
// the update files it lists come from the odd server's /slow/TOTAL/CHUNK/MS place, so that the
// file named "N" is TOTAL bytes sent CHUNK bytes at a time, N milliseconds apart. The publisher's
// copies are the same bytes: every row of a check that runs to its end is "ok".
#include <filesystem>
#include <string>
#include <vector>

#include "deploy/DeploymentCheck.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "platform/SaveModelFile.h"
#include "servers/TestServers.h"
#include "support/TempFolder.h"

namespace vellum::test {

struct SlowDeployment {
    SlowDeployment(std::size_t total, std::size_t chunk, const std::vector<std::string>& names)
    {
        static int count = 0;
        const std::string place = "slow-deploy" + std::to_string(++count) + "/";
        const TestServers& servers = SharedServers();
        std::filesystem::create_directories(out);
        std::filesystem::create_directories(release);

        TInfoFile& entry = client.InfoFiles.Add();
        entry.FileName = "app_01.inf";
        entry.URLPrefix = "http:";
        entry.URL = "127.0.0.1/" + place;
        entry.Port = servers.HttpPort();

        TvlServer server;
        server.Protocol = "http:";
        server.FilePath = "127.0.0.1/slow/" + std::to_string(total) + "/" + std::to_string(chunk) + "/";
        server.Port = servers.OddPort();
        server.VersionNumber = "2.0";
        for (const std::string& name : names) {
            server.ServerFiles.Add().FileName = name;
            WriteFile(std::filesystem::path(release) / name, PatternBytes(total));
        }
        platform::SaveModelFile(out + "app_01.inf", server);
        servers.PutFile(place + "app_01.inf", ReadFile(out + "app_01.inf"));

        setup.outputFolder = out;
        setup.localFolder = [folder = release](const std::string&) { return folder; };
    }

    TempFolder folder;
    std::string out = folder.file("out") + "/";
    std::string release = folder.file("release") + "/";
    TvlClient client;
    deploy::DeploymentSetup setup;
};

}  // namespace vellum::test
