/*
 * Implements Network for programs that link the deploy and sign libraries directly. Most overrides
 * forward to one function of those libraries, and a few combine several calls: loading a private
 * key, reading the certificate beside it, building a manifest. LinkedNetwork returns one static
 * instance, built on its first call, that every caller shares. Linked has no fields, so that
 * shared instance carries no state between calls.
 */
#include "payloads/network/LinkedNetwork.h"

#include "deploy/ProjectSigning.h"
#include "deploy/PublishedPatches.h"
#include "deploy/ReleaseHistory.h"
#include "deploy/ReleaseRollout.h"
#include "inet/InetUrl.h"
#include "sign/Keys.h"
#include "sign/Manifest.h"
#include "sign/Release.h"
#include "sign/Rollout.h"
#include "sign/Timestamp.h"
#include "sign/UpdateFolder.h"

namespace vellum::network {
namespace {

class Linked final : public Network {
public:
    std::unique_ptr<SelfUpdater> MakeSelfUpdater(platform::Prompter& prompter, QWidget* owner,
                                                 const SelfUpdateSetup& setup) override
    {
        return MakeLinkedSelfUpdater(prompter, owner, setup);
    }

    // New keys are created for the project, but only their shipped public half is written to
    // `shippedKeyFile`.
    void CreateProjectKeys(const std::string& projectFile, const std::string& shippedKeyFile) override
    {
        sign::WritePublicKey(shippedKeyFile, deploy::CreateProjectKeys(projectFile).shipped);
    }
    void WriteShippedKey(const std::string& projectFile, const std::string& shippedKeyFile) override
    {
        // Unlike CreateProjectKeys, this rewrites the shipped key from the project's existing keys
        // and makes none.
        sign::WritePublicKey(shippedKeyFile, deploy::LoadProjectKeys(projectFile).shipped);
    }
    std::string RootKeyFileOf(const std::string& projectFile) override { return deploy::RootKeyFileOf(projectFile); }
    std::string CertificatePath(const std::string& keyFile) override { return sign::CertificatePath(keyFile); }
    std::string RootKeyAdvice(const std::string& rootKeyFile) override { return deploy::RootKeyAdvice(rootKeyFile); }
    void SignServerFile(const std::string& serverFile, const std::string& folder, const std::string& keyFile,
                        const std::string& channel) override
    {
        // Only the channel of the binding is set; its other fields keep their defaults.
        sign::ReleaseBinding binding;
        binding.channel = channel;
        // The certificate is read from beside the key file, so it is found by the key's path, not
        // passed in.
        sign::SignServerFile(serverFile, folder, sign::LoadPrivateKey(keyFile), sign::ReadCertificateBeside(keyFile),
                             binding);
    }
    std::string SignatureText(std::string_view serverInfoBytes, const std::string& folder, const std::string& keyFile,
                              const std::string& channel) override
    {
        const sign::PrivateKey key = sign::LoadPrivateKey(keyFile);
        // Builds the manifest from the server file's bytes held in memory, and only returns the
        // signature text; nothing is written.
        sign::Manifest manifest = sign::BuildManifest(serverInfoBytes, folder);
        // Set after BuildManifest, so the caller's channel is the one that gets signed.
        manifest.channel = channel;
        return sign::SignRelease(manifest, key, sign::ReadCertificateBeside(keyFile));
    }
    std::string SignaturePath(const std::string& serverFile) override { return sign::SignaturePath(serverFile); }
    void WriteTimestamp(const std::string& serverFile, const std::string& keyFile, Moment issued) override
    {
        sign::WriteTimestamp(serverFile, sign::LoadPrivateKey(keyFile), issued);
    }
    std::string LocalFilePath(const std::string& folder, std::string_view fileName) override
    {
        return sign::LocalFilePath(folder, fileName);
    }

    void RecordRelease(const std::string& serverFile, const std::string& folder, const std::string& keyFile,
                       const std::string& projectFile) override
    {
        // The key is loaded once and used both to remove the stale list and to record the release.
        const sign::PrivateKey key = sign::LoadPrivateKey(keyFile);
        // A list of other bytes of the server file does not outlive a signing that makes no new one.
        deploy::RemoveStalePatchList(serverFile, sign::PublicKeyOf(key));
        // The releases folder and the releases to keep both come from the project file.
        deploy::RecordRelease(serverFile, folder, key, deploy::ReleasesFolderOf(projectFile),
                              deploy::ReadKeptReleases(projectFile));
    }
    std::vector<std::string> PatchListFiles(const std::string& serverFile, const std::string& rootKeyFile) override
    {
        const std::optional<sign::PatchList> list = deploy::ReadPublishedPatchList(serverFile, rootKeyFile);
        // No published list and an empty one both give an empty vector, so callers cannot tell the
        // two apart.
        return list ? deploy::PatchListFiles(*list) : std::vector<std::string>{};
    }

    bool ReadSigningOn(const std::string& projectFile) override { return deploy::ReadSigningOn(projectFile); }
    void WriteSigningOn(const std::string& projectFile, bool on) override { deploy::WriteSigningOn(projectFile, on); }
    bool ReadMediaExpiry(const std::string& projectFile) override { return deploy::ReadMediaExpiry(projectFile); }
    void WriteMediaExpiry(const std::string& projectFile, bool on) override { deploy::WriteMediaExpiry(projectFile, on); }
    std::string ReadLocalFolder(const std::string& projectFile, const std::string& serverFile) override
    {
        return deploy::ReadLocalFolder(projectFile, serverFile);
    }
    void WriteLocalFolder(const std::string& projectFile, const std::string& serverFile,
                          const std::string& folder) override
    {
        deploy::WriteLocalFolder(projectFile, serverFile, folder);
    }
    std::string KeyFileOf(const std::string& projectFile) override { return deploy::KeyFileOf(projectFile); }
    std::vector<deploy::DeploymentRow> CheckDeployment(const TInfoFiles& entries, const deploy::DeploymentSetup& setup,
                                                       deploy::DeploymentObserver& observer) override
    {
        return deploy::CheckDeployment(entries, setup, observer);
    }

    deploy::RolloutState ReadRollout(const std::string& serverFile, const std::string& shippedKeyFile) override
    {
        return deploy::ReadRollout(serverFile, shippedKeyFile);
    }
    void WriteRollout(const std::string& serverFile, const std::string& keyFile, const sign::Rollout& rollout) override
    {
        deploy::WriteRollout(serverFile, keyFile, rollout);
    }
    // ParseShare and ShareText convert a share between text and number in both directions.
    std::uint32_t ParseShare(std::string_view text) override { return sign::ParseShare(text); }
    std::string ShareText(std::uint32_t share) override { return sign::ShareText(share); }
    std::string ReadChannel(const std::string& projectFile, const std::string& serverFile) override
    {
        return deploy::ReadChannel(projectFile, serverFile);
    }
    void WriteChannel(const std::string& projectFile, const std::string& serverFile, const std::string& channel) override
    {
        deploy::WriteChannel(projectFile, serverFile, channel);
    }

    std::string LocationWithPort(const std::string& location, int port) override
    {
        // The vellum:: qualifier is needed because inside the class the unqualified name would
        // find this member itself and call it again.
        return vellum::LocationWithPort(location, port);
    }
};

}  // namespace

Network& LinkedNetwork()
{
    // A function-local static is built once on first use, and that construction is thread-safe by
    // the language.
    static Linked network;
    return network;
}

}  // namespace vellum::network
