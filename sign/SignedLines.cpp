#include "sign/SignedLines.h"

#include <memory>
#include <openssl/evp.h>

#include "model/Errors.h"
#include "sign/Base64.h"

namespace vellum::sign {
namespace {

constexpr std::string_view kSignatureKey = "signature\t";
constexpr std::size_t kSignatureSize = 64;

struct CtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using CtxHandle = std::unique_ptr<EVP_MD_CTX, CtxDeleter>;

}  // namespace

std::string AppendSignature(std::string lines, const PrivateKey& key)
{
    unsigned char signature[kSignatureSize];
    std::size_t size = sizeof signature;
    CtxHandle ctx(EVP_MD_CTX_new());
    // Ed25519 hashes the message itself: no digest is named.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &size, reinterpret_cast<const unsigned char*>(lines.data()),
                       lines.size()) != 1 ||
        size != kSignatureSize)
        throw VlError("Cannot sign: the signing library failed");
    return lines + std::string(kSignatureKey) +
           Base64Encode(std::string_view(reinterpret_cast<const char*>(signature), size)) + "\n";
}

std::string_view VerifySignedLines(const PublicKey& key, std::string_view file, std::string_view what)
{
    const std::string The = "The " + std::string(what);  // "The signature file ..."
    if (!file.ends_with('\n'))
        throw VlError(The + " does not end with a signature line");
    const std::string_view lines = file.substr(0, file.size() - 1);
    const std::size_t lastStart = lines.rfind('\n');
    if (lastStart == std::string_view::npos || !lines.substr(lastStart + 1).starts_with(kSignatureKey))
        throw VlError(The + " does not end with a signature line");
    const std::size_t signedSize = lastStart + 1;
    const std::optional<std::string> signature =
        Base64Decode(lines.substr(signedSize).substr(kSignatureKey.size()));
    if (!signature || signature->size() != kSignatureSize)
        throw VlError("The signature line of the " + std::string(what) + " holds no Ed25519 signature");
    CtxHandle ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.key.get()) != 1)
        throw VlError("Cannot verify the signature");
    if (EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                         reinterpret_cast<const unsigned char*>(file.data()), signedSize) != 1)
        throw VlError("The signature does not match: the " + std::string(what) +
                      " was changed or made with another key");
    return file.substr(0, signedSize);
}

}  // namespace vellum::sign
