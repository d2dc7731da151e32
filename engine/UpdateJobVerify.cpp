// Signed updates in the job: with the publisher's public key configured, the signature file X.inf.sig
// is fetched from where X.inf lies, the signature and X.inf's bytes are verified before X.inf is
// parsed, the parsed server information is held against the signed manifest, and each download
// is checked against its signed line before anything is handed over. There is no unsigned way
// round any of it: every failure refuses the update.
#include <filesystem>
#include <fstream>

#include "engine/RemoveOnExit.h"
#include "engine/Format.h"
#include "inet/InetTransfer.h"
#include "inet/InetUrl.h"
#include "engine/UpdateJob.h"
#include "utils/Utils.h"
#include "model/Errors.h"
#include "model/ObjectStream.h"
#include "model/Protocol.h"
#include "model/Text.h"
#include "platform/AtomicFile.h"
#include "platform/Prompter.h"
#include "sign/Keys.h"
#include "sign/UpdateFolder.h"

namespace vellum {
namespace {

// Reads at most `limit` bytes of a regular file; a larger file is refused without reading the
// rest, so a signature file in a folder cannot fill the memory. `what` names the file in the errors.
bool ReadLimited(const std::string& path, std::uint64_t limit, const std::string& what, std::string& bytes,
                 std::string& error)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "The " + what + " " + path + " is missing";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes.assign(static_cast<std::size_t>(limit) + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) {
        error = "The " + what + " " + path + " cannot be read";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > limit) {
        error = "The " + what + " " + path + " is larger than " + std::to_string(limit) + " bytes";
        return false;
    }
    return true;
}

}  // namespace

void UpdateJob::RefuseUpdate(const std::string& reason, bool downloaded)
{
    const std::string line = "Update refused. " + reason;
    Log(line);
    lastCheck_.outcome = CheckOutcome::Refused;
    HideJob();
    if (downloaded)
        DeleteDownloads();
    if (settings_.runMode == TvlRunMode::rmNormal)
        Prompter().Message(platform::MsgKind::Warning, settings_.Msg(msgCaption), line,
                           platform::MsgButtons::Ok);
}

// The signature file's bytes: read from the folder for the file protocol, downloaded with the
// server information file's own request otherwise (into `target`, removed by the caller).
bool UpdateJob::FetchSignature(const std::string& target, std::string& bytes)
{
    return FetchBeside(".sig", sign::kMaxSignatureFileSize, "signature file", target, bytes);
}

bool UpdateJob::FetchBeside(const std::string& suffix, std::uint64_t limit, const std::string& what,
                            const std::string& target, std::string& bytes)
{
    const std::string name = settings_.urlFile + suffix;
    std::string error;
    if (settings_.urlProtocol == TvlProtocol::pFILE) {
        if (ReadLimited(TrimText(settings_.urlPath + name), limit, what, bytes, error))
            return true;
        RefuseUpdate(error + ".", false);
        return false;
    }
    TransferRequest request =
        ServerInfoRequest(BuildUrl(ProtocolScheme(settings_.urlProtocol), settings_.urlPath, name));
    request.sizeLimit = limit;
    // A missing file is told once, by the refusal, not also as a missing file.
    request.showMessages =
        static_cast<TvlShowMessages>(request.showMessages & ~Bit(TvlShowMessage::mNoFile));
    const TransferResult fetched = Download(request, target);
    if (!fetched.ok) {
        if (fetched.cancelled) {
            Log("Update cancelled by user.");
            lastCheck_.outcome = CheckOutcome::Declined;
            return false;
        }
        // The transfer layer has logged the details (a body too long, say) where it gives no text.
        std::string why = fetched.replyCode >= 400 ? "the server answered " + std::to_string(fetched.replyCode)
                                                    : fetched.errorText;
        if (why.empty())
            why = "the transfer did not complete";
        RefuseUpdate("The " + what + " " + name + " cannot be fetched: " + why + ".", false);
        return false;
    }
    if (platform::ReadWholeFile(target, bytes, &error))
        return true;
    RefuseUpdate("The " + what + " " + name + " cannot be read: " + error + ".", false);
    return false;
}

bool UpdateJob::LoadServerInformation(const std::string& target)
{
    manifest_.reset();
    releaseKey_.reset();
    keySerial_ = 0;
    const std::string& keyLine = settings_.publicKey;
    const std::string& keyFile = settings_.publicKeyFile;
    if (keyLine.empty() && keyFile.empty()) {
        server_->LoadFromFile(target);
        return true;
    }
    const std::string signatureTarget = target + ".sig";
    const RemoveOnExit signatureCopy(signatureTarget);
    std::string signature;
    if (!FetchSignature(signatureTarget, signature))
        return false;
    std::string info;
    std::string error;
    if (!platform::ReadWholeFile(target, info, &error)) {
        RefuseUpdate("The server information file cannot be read: " + error + ".", false);
        return false;
    }
    std::optional<sign::PublicKey> key;  // the one that verified the signature file
    std::optional<sign::Manifest> manifest;
    std::unique_ptr<TvlServer> server;
    std::uint64_t keySerial = 0;
    try {
        sign::PublicKey root = keyLine.empty() ? sign::LoadPublicKey(keyFile)
                                               : sign::PublicKeyFromLine(keyLine, "The built-in public key");
        sign::VerifiedRelease release = VerifyReleaseChain(root, signature, info);
        keySerial = release.KeySerial();
        // The timestamp is signed by the key that signed the release: the certified release key,
        // or the root when it signed itself.
        key = release.certificate ? sign::ReleaseKeyOf(*release.certificate) : std::move(root);
        manifest = std::move(release.manifest);
        // Parsed from the very bytes that were verified, into a fresh server information.
        server = std::make_unique<TvlServer>();
        ReadObjectStream(std::string_view(info), *server);
        sign::MatchServer(*manifest, *server);
        // A signed update of another product (another security stamp) is not this program's, even
        // when its publisher's key is the same.
        const std::string& own = settings_.securityCode;
        if (!own.empty() && manifest->securityCode != own)
            throw VlError("The signed security stamp \"" + manifest->securityCode + "\" is not this program's \"" +
                          own + "\"");
    } catch (const std::exception& refused) {
        RefuseUpdate(std::string(refused.what()) + ".", false);
        return false;
    }
    Log("Signature of the server information verified: " + (keyLine.empty() ? keyFile : "built-in public key"));
    // A certificate the root signed revokes the ones below it even when this release is refused
    // as not current.
    RememberKeySerial(keySerial);
    if (!ReleaseIsCurrent(*key, signature, *manifest, *server, target))
        return false;
    server_ = std::move(server);
    manifest_ = std::move(manifest);
    releaseKey_ = std::move(key);
    serverInfoBytes_ = std::move(info);
    return true;
}

bool UpdateJob::DownloadsMatchSignature()
{
    if (!manifest_)
        return true;
    try {
        // MatchServer held the files to the manifest's lines, one by one in the same order.
        for (int i = 0; i < server_->ServerFiles.Count(); ++i)
            sign::CheckFile(manifest_->files.at(static_cast<std::size_t>(i)),
                            DownloadTarget(server_->ServerFiles.Item(i)));
    } catch (const std::exception& refused) {
        RefuseUpdate(std::string(refused.what()) + ".", true);
        return false;
    }
    if (server_->UpgradeMethod == TvlUpgradeMethod::umUseExternalSetup) {
        bool listed = false;
        for (int i = 0; i < server_->ServerFiles.Count(); ++i)
            listed = listed || DownloadTarget(server_->ServerFiles.Item(i)) == SetupProgramPath();
        if (!listed) {
            RefuseUpdate("The setup program " + server_->ExeFile + " is not one of the signed files.", true);
            return false;
        }
    }
    Log("Downloads match their signature.");
    return true;
}

}  // namespace vellum
