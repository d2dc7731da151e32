/*
 * Builds and checks the two-part signature file. SignRelease puts an optional certificate before
 * SignManifest's output. CertificateSizeIn finds where the certificate ends by counting its five
 * lines. VerifyRelease uses that split: the certificate is checked against the root, and the
 * manifest against the key the certificate names. When no certificate leads the file, the whole
 * file is checked against the root.
 */
#include "sign/Release.h"

#include "model/Errors.h"

namespace vellum::sign {

std::string SignRelease(const Manifest& manifest, const PrivateKey& key, std::string_view certificate)
{
    if (!certificate.empty()) {
        std::string line = PublicKeyLine(PublicKeyOf(key));
        // Drops the last character of PublicKeyLine's text, so the search below supplies the
        // line's end itself and matches only a whole key line.
        line.pop_back();
        // Only the agent can check the root's signature; here it is enough that the certificate
        // names this key, so that a key and a certificate of different pairs are never shipped.
        if (!certificate.starts_with(std::string(kCertificateFormatLine) + "\n") ||
            certificate.find("\nkey\t" + line + "\n") == std::string_view::npos ||
            CertificateSizeIn(certificate) != certificate.size())
            throw VlError("The certificate is not one of this release key");
    }
    // An empty certificate leaves the manifest alone, the form a root that signs itself uses.
    return std::string(certificate) + SignManifest(manifest, key);
}

std::size_t CertificateSizeIn(std::string_view signatureFile)
{
    // A file not starting with the certificate's format line has no certificate: 0 is what
    // VerifyRelease takes to mean root-signed.
    if (!signatureFile.starts_with(std::string(kCertificateFormatLine) + "\n"))
        return 0;
    std::size_t end = 0;
    // After the loop, end lies one past the fifth "\n": five lines of 20 bytes each give 100. A
    // certificate whose start matches but that is cut short or too long throws rather than
    // returning 0.
    for (int line = 0; line < 5; ++line) {
        end = signatureFile.find('\n', end);
        if (end == std::string_view::npos || end >= kMaxCertificateSize)
            throw VlError("The release key's certificate in the signature file is cut short or too long");
        ++end;
    }
    return end;
}

VerifiedRelease VerifyRelease(const PublicKey& root, std::string_view signatureFile, std::string_view serverInfoBytes,
                              std::uint64_t highestSerial, Moment now)
{
    if (signatureFile.size() > kMaxSignatureFileSize)
        throw VlError("The signature file is larger than " + std::to_string(kMaxSignatureFileSize) + " bytes");
    const std::size_t size = CertificateSizeIn(signatureFile);
    // A file without a certificate is accepted only while no certificate serial has been seen, so
    // once release keys are in use a root-signed file is refused.
    if (size == 0) {
        if (highestSerial > 0)
            throw VlError("The update is signed by the root key itself, where release key certificate " +
                          std::to_string(highestSerial) + " has been seen");
        return VerifiedRelease{VerifyManifest(root, signatureFile, serverInfoBytes), std::nullopt};
    }
    // The certificate is checked and found in force before the key it names is used on the rest of
    // the file.
    Certificate certificate = VerifyCertificate(root, signatureFile.substr(0, size));
    CheckCertificateInForce(certificate, highestSerial, now);
    Manifest manifest = VerifyManifest(ReleaseKeyOf(certificate), signatureFile.substr(size), serverInfoBytes);
    return VerifiedRelease{std::move(manifest), std::move(certificate)};
}

}  // namespace vellum::sign
