#pragma once
// The deployment check: fetches every file a user's copy would fetch, from where the deployment
// instructions place it, and compares it with the publisher's own copy. Per entry of the client
// configuration: its server information file X.inf (from the entry's location, with its protocol,
// port and login), X.inf.sig when the project signs or a signature lies in the output folder, and
// every update file the local X.inf lists (from its location, with its port and login). Files are
// fetched through the transfer layer into a private temporary folder that is removed afterwards;
// " file:" locations are read where they are. Nothing is ever asked or shown.
#include <functional>
#include <string>
#include <vector>

namespace vellum {
class TInfoFiles;
class TvlClient;
}  // namespace vellum

namespace vellum::deploy {

struct DeploymentSetup {
    std::string outputFolder;  // holds the server information files and their signatures
    bool signing = false;      // a signature is expected beside every server information file
    // The folder holding the update files of server information file `serverFile`; empty: none.
    std::function<std::string(const std::string& serverFile)> localFolder;
    std::string caFile;         // trusted certificates instead of the system's (tests)
    long connectTimeout = 20;   // seconds, per transfer
};

inline constexpr const char* kOk = "ok";
inline constexpr const char* kMissing = "missing";
inline constexpr const char* kDiffers = "differs";

struct DeploymentRow {
    std::string file;      // the name the instructions give it ("app_01.inf", "bin\app.exe")
    std::string location;  // where it was fetched from
    std::string status;    // kOk, kMissing, kDiffers, or what went wrong (a transfer error...)
    std::string detail;    // for kDiffers: sizes, or that the SHA-256 differs

    bool Ok() const { return status == kOk; }
};

std::vector<DeploymentRow> CheckDeployment(const vellum::TInfoFiles& entries, const DeploymentSetup& setup);

// The setup of a saved project: its output folder and client configuration (read into `client`),
// its signing switch and local folders. Throws VlError when the client configuration cannot be read.
DeploymentSetup ReadDeploymentProject(const std::string& projectFile, vellum::TvlClient& client);

}  // namespace vellum::deploy
