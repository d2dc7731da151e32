#pragma once
// Ed25519 key pairs of a publisher. The private key is a PEM file (PKCS#8) readable by its owner
// alone; the public key is one line of base64 of its 32 raw bytes ending in "\n" (the form of the
// vl.pub shipped with a product). Errors are VlErrors; one about a file or a text names it.
#include <memory>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace vellum::sign {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const;
};
using KeyHandle = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// Two distinct types, so that a public key can never be passed where a private one is meant.
struct PrivateKey {
    KeyHandle key;
};
struct PublicKey {
    KeyHandle key;
};

// A new random key pair.
PrivateKey GenerateKey();
PublicKey PublicKeyOf(const PrivateKey& key);

// The private key as PEM text (unencrypted PKCS#8).
std::string PrivateKeyPem(const PrivateKey& key);
// The public key's one line, "\n" included.
std::string PublicKeyLine(const PublicKey& key);

// Keys read from text; `source` names where the text came from in the error ("KEY is not an
// Ed25519 private key"). A password-protected PEM is refused, never asked for.
PrivateKey PrivateKeyFromPem(std::string_view pem, std::string_view source);
// One line of base64 of 32 bytes; a final "\n" (or "\r\n") may follow, nothing else.
PublicKey PublicKeyFromLine(std::string_view text, std::string_view source);

// The same from files (regular files of at most 64 KiB).
PrivateKey LoadPrivateKey(const std::string& path);
PublicKey LoadPublicKey(const std::string& path);

// Writes a new private key file, mode 0600, all or nothing. An existing file (or anything else)
// at `path` is never replaced: that is refused, as a key that is lost cannot be made again.
void WritePrivateKey(const std::string& path, const PrivateKey& key);
// Writes the public key file, replacing an earlier one (mode 0644 for a new file).
void WritePublicKey(const std::string& path, const PublicKey& key);

// The Ed25519 signature of `message` (kSignatureSize bytes), and its check.
inline constexpr std::size_t kSignatureSize = 64;
std::string SignBytes(const PrivateKey& key, std::string_view message);
bool SignatureHolds(const PublicKey& key, std::string_view message, std::string_view signature);

}  // namespace vellum::sign
