/*
 * Implements the rollout command. ParseArgs collects the key, certificate, server file and any new
 * share or halt; CurrentRollout reads the rollout now in the signature file by verifying its
 * manifest under the key's public half; Rollout changes only the fields given and has
 * sign::SetRollout sign the file again. RolloutLine turns a rollout into the summary line that
 * Rollout and the verify command print.
 */
#include "tools/RolloutCommand.h"

#include <iostream>
#include <optional>

#include "model/Errors.h"
#include "platform/AtomicFile.h"
#include "sign/Release.h"
#include "sign/Rollout.h"
#include "sign/UpdateFolder.h"

namespace vellum::tools {
namespace {

// Thrown for any argument list ParseArgs does not accept.
constexpr const char* kUsageLine = "usage: vlstream rollout --key KEY [--cert CERT] SERVERFILE [SHARE] [--halt | --resume]";

// Empty optionals mean "keep what the release has now".
struct RolloutArgs {
    std::string key, cert, serverFile;
    std::optional<std::uint32_t> share;
    std::optional<bool> halted;
};

// Arguments come in any order. --key and --cert take the next argument; the first --halt or
// --resume sets `halted`, and a second one is rejected; the first bare argument is the server
// file, the second the share, and a third is rejected. Example: "--key k srv.ini 10% --halt" gives
// key k, server file srv.ini, the parsed share and halted true. An option given last, with no
// value after it, ends in the usage error.
RolloutArgs ParseArgs(const std::vector<std::string>& args)
{
    RolloutArgs parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if ((arg == "--key" || arg == "--cert") && i + 1 < args.size()) {
            (arg == "--key" ? parsed.key : parsed.cert) = args[++i];
        } else if ((arg == "--halt" || arg == "--resume") && !parsed.halted) {
            parsed.halted = arg == "--halt";
        } else if (!arg.starts_with("--") && parsed.serverFile.empty()) {
            parsed.serverFile = arg;
        } else if (!arg.starts_with("--") && !parsed.share) {
            parsed.share = sign::ParseShare(arg);
        } else {
            throw VlError(kUsageLine);
        }
    }
    // A key and a server file are required, plus at least a share or a halt flag, since otherwise
    // nothing would change.
    if (parsed.key.empty() || parsed.serverFile.empty() || (!parsed.share && !parsed.halted))
        throw VlError(kUsageLine);
    return parsed;
}

// The rollout the release is signed with now, read under `key` (which SetRollout checks again).
sign::Rollout CurrentRollout(const std::string& serverFile, const sign::PrivateKey& key)
{
    const std::string signature = platform::ReadWholeFileOrThrow(sign::SignaturePath(serverFile));
    // The signature file starts with the certificate; skipping its size leaves the manifest.
    const std::string_view manifest = std::string_view(signature).substr(sign::CertificateSizeIn(signature));
    // The rollout is read from the manifest that VerifyManifest checks against the key's public
    // half and the server file's bytes.
    return sign::VerifyManifest(sign::PublicKeyOf(key), manifest, platform::ReadWholeFileOrThrow(serverFile)).rollout;
}

}  // namespace

// Help text for the command.
const char* const kRolloutUsage = R"(Releasing in steps:
  vlstream rollout --key KEY [--cert CERT] SERVERFILE SHARE
                                                   offer the release to SHARE of installations
  vlstream rollout --key KEY [--cert CERT] SERVERFILE --halt
                                                   offer it to no one
  vlstream rollout --key KEY [--cert CERT] SERVERFILE --resume
                                                   lift the halt: offer it to its share again

rollout signs SERVERFILE.sig again with KEY, the key that signed it, with a new share or halt,
everything else of the release unchanged, and writes a new SERVERFILE.ts; upload both. SHARE is
a percentage to a hundredth: 0%, 0.5%, 10%, 100%. Each installation has its own place among all
installations for each release, so a release at 10% reaches about one in ten at their next
scheduled check, and raising the share keeps every installation that was inside it inside. A
user who asks for updates (vl.exe --check, or Check Now) is offered the release whatever its
share. A halted release is offered to no one, not even on asking; --resume offers it to its
share again (give SHARE with --halt or --resume to change the share as well). Installed copies
whose vl.exe is older than this vlstream take a release only once it is out to everyone (100%,
not halted).
)";

std::string RolloutLine(const sign::Rollout& rollout)
{
    // kEveryone prints as "everyone", any other share as its text followed by "of installations".
    const std::string share = rollout.share == sign::Rollout::kEveryone ? "everyone"
                                                                        : sign::ShareText(rollout.share) + " of installations";
    // A halted release also names the share it returns to: "Rollout: halted, offered to no one
    // (everyone once resumed)".
    if (rollout.halted)
        return "Rollout: halted, offered to no one (" + share + " once resumed)";
    return "Rollout: offered to " + share;
}

int Rollout(const std::vector<std::string>& args)
{
    const RolloutArgs parsed = ParseArgs(args);
    const sign::PrivateKey key = sign::LoadPrivateKey(parsed.key);
    std::string certificate;
    // --cert wins; without it, the certificate beside the key file is read.
    if (!parsed.cert.empty())
        certificate = platform::ReadWholeFileOrThrow(parsed.cert);
    else
        certificate = sign::ReadCertificateBeside(parsed.key);
    // The current rollout is the base, so --resume alone keeps the share and --halt alone keeps it
    // for later.
    sign::Rollout rollout = CurrentRollout(parsed.serverFile, key);
    if (parsed.share)
        rollout.share = *parsed.share;
    if (parsed.halted)
        rollout.halted = *parsed.halted;
    const sign::Manifest manifest = sign::SetRollout(parsed.serverFile, key, certificate, rollout);
    // What is printed comes from the manifest SetRollout returned, not from the parsed arguments.
    std::cout << "Version " << manifest.versionNumber << " (" << parsed.serverFile << ", channel " << manifest.channel
              << ")\n"
              << RolloutLine(manifest.rollout) << "\n"
              << "Upload " << sign::SignaturePath(parsed.serverFile) << " and "
              << sign::TimestampPath(parsed.serverFile) << ".\n";
    return std::cout ? 0 : 1;
}

}  // namespace vellum::tools
