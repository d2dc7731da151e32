#pragma once
// The manager's network part: its own update component (with the wizard as its view), signing,
// the project's signing settings, the deployment check and the server locations as pages show
// them; with everything those bring (libcurl, OpenSSL). The manager program starts without them
// and loads them the first time one is needed (LoadedNetwork.cpp); tests and the module itself
// link them (LinkedNetwork.cpp). The program reaches them only through this interface, so a call
// that it makes can never land on a library that is not loaded.
//
// Both sides are built from the same sources and link the same Qt (shared): Qt objects and
// standard types cross as they are. Keys never cross: signing takes the key file's path.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "deploy/DeploymentCheck.h"
#include "deploy/ReleaseRollout.h"
#include "model/Enums.h"
#include "model/Moment.h"

class QWidget;

namespace vellum {
class TtqVellum;
class TInfoFiles;
}  // namespace vellum
namespace vellum::platform {
class Prompter;
}  // namespace vellum::platform

namespace vellum::network {

// The manager's own server information file.
inline constexpr const char* kSelfUpdateFile = "update_01.inf";

// What the manager's own update component is given when it is made.
struct SelfUpdateSetup {
    TvlProtocol protocol = TvlProtocol::pHTTP;
    std::string path;  // host and folder of the manager's server information file
    int port = 0;      // 0: the protocol's own
    std::string version;
    std::string versionDate;
    std::string publicKey;  // the maker's; empty: none
};

// The manager's own update component. It has done its start-up housekeeping when it is made (an
// update handed over in an earlier run finished or undone, its files removed): a check may follow
// at once.
class SelfUpdater {
public:
    virtual ~SelfUpdater() = default;
    virtual TtqVellum& Component() = 0;
    virtual void SetPublicKey(const std::string& key) = 0;
    virtual bool HasPublicKey() = 0;
    virtual void SetLogFile(bool on) = 0;
    // `announceNoUpdate` is true for Check Now alone, the check the user asked for: it may look past
    // a release's rollout share (never past a halt).
    virtual void CheckForUpdate(bool announceNoUpdate) = 0;
    // A newer version is reported with `note` in place of the update question; nothing is
    // downloaded (manager/SelfUpdate.h).
    virtual void CheckWithoutInstalling(bool announceNoUpdate, const std::string& note) = 0;
};

class Network {
public:
    virtual ~Network() = default;

    // The manager's component: questions go through `prompter`, the wizard is `owner`'s.
    virtual std::unique_ptr<SelfUpdater> MakeSelfUpdater(platform::Prompter& prompter, QWidget* owner,
                                                         const SelfUpdateSetup& setup) = 0;

    // Signing (sign/Keys.h, sign/UpdateFolder.h, sign/Manifest.h).
    // Makes the keys of a project that has none (deploy/ProjectSigning.h) and writes the public key
    // shipped beside the product (vl.pub) to `shippedKeyFile`.
    virtual void CreateProjectKeys(const std::string& projectFile, const std::string& shippedKeyFile) = 0;
    // Checks the project's keys as users' copies would and writes the shipped public key.
    virtual void WriteShippedKey(const std::string& projectFile, const std::string& shippedKeyFile) = 0;
    virtual std::string RootKeyFileOf(const std::string& projectFile) = 0;
    virtual std::string CertificatePath(const std::string& keyFile) = 0;
    // What the publisher is told about the root key's file.
    virtual std::string RootKeyAdvice(const std::string& rootKeyFile) = 0;
    // Signs with the release key in `keyFile` and the certificate beside it (none: a single key),
    // for the release channel `channel` (model/Channel.h).
    virtual void SignServerFile(const std::string& serverFile, const std::string& folder, const std::string& keyFile,
                                const std::string& channel) = 0;
    // The signature file's text (with the key's certificate) for a server information file of `serverInfoBytes` whose update
    // files lie in `folder`, published on `channel`.
    virtual std::string SignatureText(std::string_view serverInfoBytes, const std::string& folder,
                                      const std::string& keyFile, const std::string& channel) = 0;
    virtual std::string SignaturePath(const std::string& serverFile) = 0;
    // A first timestamp of the signed `serverFile`, issued at `issued` and signed with the key in
    // `keyFile` (the one that signed it); the publisher's timer signs it again before it expires.
    virtual void WriteTimestamp(const std::string& serverFile, const std::string& keyFile, Moment issued) = 0;
    virtual std::string LocalFilePath(const std::string& folder, std::string_view fileName) = 0;

    // Delta updates (deploy/ReleaseHistory.h, deploy/PublishedPatches.h).
    // After `serverFile` was signed with the key in `keyFile` from the files in `folder`: records
    // the release in the releases folder beside `projectFile` and makes its patches, compressed
    // files and patch list, from as many earlier versions as the project keeps.
    virtual void RecordRelease(const std::string& serverFile, const std::string& folder, const std::string& keyFile,
                               const std::string& projectFile) = 0;
    // The patch and compressed files the patch list beside `serverFile` names, checked as users'
    // copies check it (from the root key in `rootKeyFile`, vl.pub); none when there is no list.
    // Throws VlError when the list does not verify.
    virtual std::vector<std::string> PatchListFiles(const std::string& serverFile, const std::string& rootKeyFile) = 0;

    // The project's signing settings (deploy/ProjectSigning.h) and the deployment check.
    virtual bool ReadSigningOn(const std::string& projectFile) = 0;
    virtual void WriteSigningOn(const std::string& projectFile, bool on) = 0;
    virtual bool ReadMediaExpiry(const std::string& projectFile) = 0;
    virtual void WriteMediaExpiry(const std::string& projectFile, bool on) = 0;
    virtual std::string ReadLocalFolder(const std::string& projectFile, const std::string& serverFile) = 0;
    virtual void WriteLocalFolder(const std::string& projectFile, const std::string& serverFile,
                                  const std::string& folder) = 0;
    virtual std::string KeyFileOf(const std::string& projectFile) = 0;
    virtual std::vector<deploy::DeploymentRow> CheckDeployment(const TInfoFiles& entries,
                                                               const deploy::DeploymentSetup& setup,
                                                               deploy::DeploymentObserver& observer) = 0;

    // Releasing in steps (deploy/ReleaseRollout.h, sign/Rollout.h): a release's share and halt.
    virtual deploy::RolloutState ReadRollout(const std::string& serverFile, const std::string& shippedKeyFile) = 0;
    virtual void WriteRollout(const std::string& serverFile, const std::string& keyFile,
                              const sign::Rollout& rollout) = 0;
    virtual std::uint32_t ParseShare(std::string_view text) = 0;
    virtual std::string ShareText(std::uint32_t share) = 0;
    // The channel each entry publishes on, kept in the project file (deploy/ProjectSigning.h).
    virtual std::string ReadChannel(const std::string& projectFile, const std::string& serverFile) = 0;
    virtual void WriteChannel(const std::string& projectFile, const std::string& serverFile,
                              const std::string& channel) = 0;

    // inet/InetUrl.h
    virtual std::string LocationWithPort(const std::string& location, int port) = 0;
};

// The network part, made or loaded the first time it is asked for. Throws VlError when it cannot
// be loaded (then every later call tries again).
Network& Net();

// The module's entry point: the network part it holds, which lives as long as the process.
inline constexpr const char* kOpenNetworkSymbol = "vellum_open_network";
extern "C" {
typedef Network* OpenNetworkFunction();
}

}  // namespace vellum::network
