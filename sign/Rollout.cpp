/*
 * Converts rollout shares between percent text and hundredths of a percent, and signs an existing
 * release again with a new rollout. SetRollout reads X.inf.sig and X.inf and verifies the manifest
 * with the public half of the given key. It then replaces only the rollout, writes the signature
 * file atomically, and writes a timestamp after it.
 */
#include "sign/Rollout.h"

#include "model/Errors.h"
#include "platform/AtomicFile.h"
#include "sign/Release.h"
#include "sign/SignedLines.h"
#include "sign/UpdateFolder.h"

namespace vellum::sign {
namespace {

[[noreturn]] void NotAShare(std::string_view text, std::string_view why)
{
    throw VlError("\"" + std::string(text) + "\" is not a rollout share: " + std::string(why));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::uint32_t ParseShare(std::string_view text)
{
    // Written by hand rather than with a floating-point parser: a share is exact in hundredths,
    // and "0.1%" must never become 9 by rounding.
    std::string_view rest = text;
    if (!rest.ends_with('%'))
        NotAShare(text, "give it in percent, as 10% or 0.5%");
    rest.remove_suffix(1);
    // Without a dot, substr(0, npos) makes whole the entire number and fraction stays empty.
    const std::size_t dot = rest.find('.');
    const std::string_view whole = rest.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
    // Refuses "%", ".5%" and "5.%". At most three whole digits keeps the value at most 99999
    // before the range check, far from overflow.
    if (whole.empty() || whole.size() > 3 || (dot != std::string_view::npos && fraction.empty()))
        NotAShare(text, "give it as a number from 0% to 100%");
    if (fraction.size() > 2)
        NotAShare(text, "a share is exact to a hundredth of a percent (0.01%)");
    // "12.5%": the whole part "12" gives 12, times 100 is 1200. The fraction digit 5 then counts
    // 10 each, so the share is 1250.
    std::uint32_t share = 0;
    for (const char c : whole) {
        if (!IsDigit(c))
            NotAShare(text, "give it as a number from 0% to 100%");
        share = share * 10 + static_cast<std::uint32_t>(c - '0');
    }
    share *= 100;
    // The first fraction digit is tenths of a percent, 10 hundredths each; the second is 1 each.
    // "0.05%" gives 0 + 0 + 5 = 5.
    std::uint32_t scale = 10;
    for (const char c : fraction) {
        if (!IsDigit(c))
            NotAShare(text, "give it as a number from 0% to 100%");
        share += scale * static_cast<std::uint32_t>(c - '0');
        scale /= 10;
    }
    // "100.01%" gives 10001 and is refused. "100%" gives exactly kEveryone.
    if (share > Rollout::kEveryone)
        NotAShare(text, "a share is at most 100%");
    return share;
}

// The inverse of ParseShare, with no trailing zero. 1250 gives "12" and hundredths 50, that is
// ".5", so "12.5%". 5 gives "0.05%", and 10000 gives "100%".
std::string ShareText(std::uint32_t share)
{
    std::string text = std::to_string(share / 100);
    if (const std::uint32_t hundredths = share % 100; hundredths != 0) {
        text += '.';
        text += static_cast<char>('0' + hundredths / 10);
        if (hundredths % 10 != 0)
            text += static_cast<char>('0' + hundredths % 10);
    }
    return text + "%";
}

Manifest SetRollout(const std::string& serverFile, const PrivateKey& key, std::string_view certificate,
                    const Rollout& rollout)
{
    const std::string signaturePath = SignaturePath(serverFile);
    std::string signature, serverInfo, error;
    // The short-circuit means X.inf is read only after X.inf.sig; error holds the message of
    // whichever read failed.
    if (!platform::ReadWholeFile(signaturePath, signature, &error) || !platform::ReadWholeFile(serverFile, serverInfo, &error))
        throw VlError(error);
    if (signature.size() > kMaxSignatureFileSize)
        throw VlError(signaturePath + " is larger than " + std::to_string(kMaxSignatureFileSize) + " bytes");
    // Verified with the public half of `key`, so only the key that signed the release can change
    // its rollout; any other key is refused with the reason attached.
    const std::size_t certificateSize = CertificateSizeIn(signature);
    Manifest manifest;
    try {
        manifest = VerifyManifest(PublicKeyOf(key), std::string_view(signature).substr(certificateSize), serverInfo);
    } catch (const VlError& refused) {
        throw VlError(signaturePath + " cannot be signed again with this key: " + refused.what());
    }
    // Every other field comes from the verified manifest, so channel, platform, version and files
    // are kept. X.inf itself is not rewritten, so its digest still holds, and so does the patch
    // list beside it.
    manifest.rollout = rollout;
    // Without a newer certificate from beside the key, the release keeps the one it was signed with.
    const std::string kept = certificate.empty() ? signature.substr(0, certificateSize) : std::string(certificate);
    if (!platform::WriteFileAtomically(signaturePath, SignRelease(manifest, key, kept), &error))
        throw VlError(error);
    // Written only after the new signature file is in place.
    WriteTimestamp(serverFile, key, Now());
    return manifest;
}

}  // namespace vellum::sign
