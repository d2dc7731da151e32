#pragma once
// A signed release's rollout as the publisher's tools show and change it: the share of
// installations it is offered to and whether it is halted, read from the signature file beside
// the server information file, and set by signing that file again with the project's key.
#include <cstdint>
#include <string>

#include "sign/Manifest.h"

namespace vellum::deploy {

// The shipped public key in the output folder, beside the client configuration.
inline constexpr const char* kShippedKeyFile = "vl.pub";

struct RolloutState {
    bool signedRelease = false;  // a signature file lies beside the server information file
    bool known = false;          // read from that signature file, which verified
    sign::Rollout rollout;
    // "Rollout: 10%", "Rollout: halted at 10%"; when not known, why ("not signed", the refusal).
    std::string text;
};

// "Rollout: 100%", "Rollout: 10%", "Rollout: halted at 10%".
std::string RolloutText(const sign::Rollout& rollout);

// The rollout of the release `serverFile` (X.inf), read from X.inf.sig once it verifies, with
// the server information file, against the shipped public key in `shippedKeyFile` (vl.pub), as
// users' copies verify it. Never throws: a missing signature file reads "not signed", any other
// failure gives its reason in `text`.
RolloutState ReadRollout(const std::string& serverFile, const std::string& shippedKeyFile);

// Signs the release `serverFile` again with `rollout`, with the release key in `keyFile` and the
// certificate beside it (sign::SetRollout). Throws VlError.
void WriteRollout(const std::string& serverFile, const std::string& keyFile, const sign::Rollout& rollout);

}  // namespace vellum::deploy
