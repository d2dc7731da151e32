/*
 * Reads and rewrites the rollout that a release's signature file carries. ReadRollout looks for
 * the signature file beside the server information file, reads both files, verifies them against
 * the shipped public key and turns the verified manifest's rollout into display text; once the
 * signature file is found, a failure becomes a reason in the text and is not thrown. WriteRollout
 * passes the private key, the certificate read beside it and the new rollout to sign::SetRollout.
 */
#include "deploy/ReleaseRollout.h"

#include <exception>
#include <filesystem>

#include "model/Errors.h"
#include "model/Moment.h"
#include "platform/AtomicFile.h"
#include "sign/Keys.h"
#include "sign/Release.h"
#include "sign/Rollout.h"
#include "sign/UpdateFolder.h"

namespace vellum::deploy {

std::string RolloutText(const sign::Rollout& rollout)
{
    const std::string share = sign::ShareText(rollout.share);
    return rollout.halted ? "Rollout: halted at " + share : "Rollout: " + share;
}

RolloutState ReadRollout(const std::string& serverFile, const std::string& shippedKeyFile)
{
    RolloutState state;
    const std::string signaturePath = sign::SignaturePath(serverFile);
    std::error_code ec;
    // Only a path that does not exist at all reads as not signed. Because symlink_status is used,
    // a link whose target is gone still counts as a signature file, and it fails below with a
    // reason.
    if (std::filesystem::symlink_status(signaturePath, ec).type() == std::filesystem::file_type::not_found) {
        state.text = "not signed";
        return state;
    }
    state.signedRelease = true;
    try {
        // If file_size fails, it sets ec and the size check is skipped. The read below then
        // reports that failure.
        if (std::filesystem::file_size(signaturePath, ec) > sign::kMaxSignatureFileSize && !ec)
            throw VlError(signaturePath + " is larger than " + std::to_string(sign::kMaxSignatureFileSize) + " bytes");
        std::string signature, serverInfo, error;
        if (!platform::ReadWholeFile(signaturePath, signature, &error) ||
            !platform::ReadWholeFile(serverFile, serverInfo, &error))
            throw VlError(error);
        const sign::PublicKey shipped = sign::LoadPublicKey(shippedKeyFile);
        // Only the verified manifest's rollout is kept. A refusal throws into the catch below, so
        // known stays false while signedRelease is already true.
        state.rollout = sign::VerifyRelease(shipped, signature, serverInfo, 0, Now()).manifest.rollout;
        state.known = true;
        state.text = RolloutText(state.rollout);
    } catch (const std::exception& e) {
        state.text = std::string("rollout not known: ") + e.what();
    }
    return state;
}

void WriteRollout(const std::string& serverFile, const std::string& keyFile, const sign::Rollout& rollout)
{
    sign::SetRollout(serverFile, sign::LoadPrivateKey(keyFile), sign::ReadCertificateBeside(keyFile), rollout);
}

}  // namespace vellum::deploy
