// Feeds arbitrary lines to the readers of the signed files: the manifest of X.inf.sig, the
// release key's certificate at its top, and the timestamp X.inf.ts. Each reader checks a signature
// before it parses a line, so random bytes would stop there: the target signs the input with keys
// of its own first, and so reaches the parsers behind the signature. The first byte chooses the
// reader. A rejection must be a VlError; anything else (a crash, another exception) is a fault.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/Errors.h"
#include "sign/Base64.h"
#include "sign/Certificate.h"
#include "sign/Keys.h"
#include "sign/Manifest.h"
#include "sign/Release.h"
#include "sign/SignedLines.h"
#include "sign/Timestamp.h"

namespace {

using namespace vellum;
using namespace vellum::sign;

struct Keys {
    PrivateKey root = GenerateKey();
    PrivateKey release = GenerateKey();
    PublicKey rootPublic = PublicKeyOf(root);
    PublicKey releasePublic = PublicKeyOf(release);
    // A certificate in force for the release key, to put above a fuzzed manifest.
    std::string certificate = CertifyReleaseKey(releasePublic, 3, "2999-01-01", root);
};

const Keys& TheKeys()
{
    static const Keys keys;
    return keys;
}

// The input as a certificate's lines, followed by the root's signature of them.
std::string SignedAsCertificate(std::string_view lines, const PrivateKey& root)
{
    return std::string(lines) + "root-signature\t" + Base64Encode(SignBytes(root, lines)) + "\n";
}

void Read(std::uint8_t which, std::string_view input)
{
    const Keys& keys = TheKeys();
    const Moment now{std::chrono::seconds(1'800'000'000)};
    switch (which % 6) {
    case 0:  // a manifest signed by the root itself
        VerifyRelease(keys.rootPublic, AppendSignature(std::string(input), keys.root), "", 0, now);
        break;
    case 1:  // a manifest signed by a release key under a good certificate
        VerifyRelease(keys.rootPublic, keys.certificate + AppendSignature(std::string(input), keys.release), "", 2,
                      now);
        break;
    case 2:  // a certificate
        VerifyCertificate(keys.rootPublic, SignedAsCertificate(input, keys.root));
        break;
    case 3:  // a timestamp
        VerifyTimestamp(keys.releasePublic, AppendSignature(std::string(input), keys.release), "sig");
        break;
    case 4:  // a whole signature file as a server sends it, unsigned by us
        VerifyRelease(keys.rootPublic, input, "", 0, now);
        break;
    default:  // a whole timestamp file as a server sends it
        VerifyTimestamp(keys.releasePublic, input, "sig");
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    try {
        Read(data[0], std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    } catch (const vellum::VlError&) {
        // refused, as bad input must be
    }
    return 0;
}
