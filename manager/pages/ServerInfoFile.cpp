/*
 * Resolves, reads and formats an entry's server information file: ServerInfoPath gives the path
 * that ReadServerInfo loads into the shared TvlServer, and the two text helpers format the loaded
 * values.
 */
#include "manager/pages/ServerInfoFile.h"

#include <exception>
#include <system_error>

#include "model/TvlServer.h"
#include "payloads/network/Network.h"

namespace vellum::manager {

std::filesystem::path ServerInfoPath(const std::string& outputFolder, const std::string& entryName)
{
    // Names that would leave the folder or stand for the folder itself give an empty path, which
    // ReadServerInfo then reports as Missing.
    if (entryName.empty() || entryName == "." || entryName == ".." || entryName.find('/') != std::string::npos)
        return {};
    return std::filesystem::path(outputFolder) / entryName;
}

ServerInfoRead ReadServerInfo(const std::filesystem::path& path, vellum::TvlServer& server)
{
    std::error_code ec;
    // A failed existence check sets `ec` and counts as a missing file, not as an error.
    if (path.empty() || !std::filesystem::exists(path, ec))
        return {};
    try {
        server.LoadFromFile(path);
    } catch (const std::exception& e) {
        return {ServerInfoRead::Outcome::Failed, e.what()};
    }
    return {ServerInfoRead::Outcome::Read, {}};
}

std::string UpdateMethodText(vellum::TvlUpgradeMethod method)
{
    switch (method) {
    case TvlUpgradeMethod::umSelfUpgrade:
        return "Self Upgrade";
    case TvlUpgradeMethod::umUseExternalSetup:
        return "External Setup";
    default:
        return "Redirection to URL";
    }
}

std::string ServerLocation(const vellum::TvlServer& server)
{
    if (server.Protocol == "file:")
        return server.FilePath;
    return network::Net().LocationWithPort(server.Protocol + "//" + server.FilePath, server.Port);
}

}  // namespace vellum::manager
