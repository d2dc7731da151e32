#pragma once
// The deployment check: fetches every file a user's copy would fetch, from where the deployment
// instructions place it, and compares it with the publisher's own copy. Per entry of the client
// configuration: its server information file X.inf (from the entry's location, with its protocol,
// port and login), X.inf.sig when the project signs or a signature lies in the output folder, its
// patch list X.inf.patches when the output folder holds one, and every update file the local X.inf
// lists and every patch and compressed file the local patch list names (from the update's location,
// with its port and login). The signature's row tells the release's rollout, read from the
// publisher's copy verified against vl.pub in the output folder. Files are
// fetched through the transfer layer into a private temporary folder that is removed afterwards;
// " file:" locations are read where they are. Nothing is ever asked or shown.
#include <cstddef>
#include <cstdint>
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
    // The channel of the entry whose stable server information file is `entryName`; none: stable.
    // An entry on another channel is checked on both: its stable file's rows, then its channel's.
    std::function<std::string(const std::string& entryName)> channel;
    std::string caFile;         // trusted certificates instead of the system's (tests)
    long connectTimeout = 20;   // seconds, per transfer
};

inline constexpr const char* kOk = "ok";
inline constexpr const char* kMissing = "missing";
inline constexpr const char* kDiffers = "differs";

struct DeploymentRow {
    std::string file;      // the name the instructions give it ("app_01.inf", "bin\app.exe")
    std::string location;  // where it was fetched from, with the port when not the protocol's own
    std::string status;    // kOk, kMissing, kDiffers, or what went wrong (a transfer error...)
    std::string detail;    // for kDiffers: sizes, or that the SHA-256 differs
    // For a signature file: its release's share and halt state as the publisher's copy says
    // ("Rollout: 10%", "Rollout: halted at 10%"), or why it is not known.
    std::string rollout;

    bool Ok() const { return status == kOk; }
    // The detail and the rollout, as the table and vlstream show them.
    std::string Details() const
    {
        return detail.empty() ? rollout : rollout.empty() ? detail : detail + "; " + rollout;
    }
};

// What a running check tells and asks, called on the thread that runs it. Every member has a
// harmless default.
class DeploymentObserver {
public:
    virtual ~DeploymentObserver() = default;
    // Once, before the first file is fetched: every row to come, in order, with its file and
    // location (and its status when it is known without fetching), and the bytes the check reads
    // at most (the sizes of the publisher's copies).
    virtual void Planned(const std::vector<DeploymentRow>& /*rows*/, std::uint64_t /*bytes*/) {}
    // Bytes of the planned total done so far; rises with every block fetched or read.
    virtual void Progress(std::uint64_t /*bytes*/) {}
    // Row `index` of the planned rows is finished.
    virtual void RowDone(std::size_t /*index*/, const DeploymentRow& /*row*/) {}
    // Read with every block and while a transfer waits on the network (about ten times a second):
    // true stops the check.
    virtual bool Cancelled() { return false; }
};

// The rows of the check in order; when the observer cancels, the rows finished before.
std::vector<DeploymentRow> CheckDeployment(const vellum::TInfoFiles& entries, const DeploymentSetup& setup,
                                           DeploymentObserver& observer);
std::vector<DeploymentRow> CheckDeployment(const vellum::TInfoFiles& entries, const DeploymentSetup& setup);

// The setup of a saved project: its output folder and client configuration (read into `client`),
// its signing switch, local folders and channels. Throws VlError when the client configuration cannot be read.
DeploymentSetup ReadDeploymentProject(const std::string& projectFile, vellum::TvlClient& client);

}  // namespace vellum::deploy
