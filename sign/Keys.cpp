/*
 * Wraps OpenSSL's EVP interface for Ed25519. Keys are generated, converted between EVP_PKEY
 * handles and their text forms (PEM for the private key, one base64 line for the public key), read
 * from and written to files, and used to sign and to verify. Each OpenSSL object is held by a
 * unique_ptr with its own deleter, so a throw on any path frees it. Private key text passes
 * through Wiped, so that copy is cleansed when it goes out of scope.
 */
#include "sign/Keys.h"

#include <filesystem>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "model/Errors.h"
#include "platform/AtomicFile.h"
#include "sign/Base64.h"

namespace vellum::sign {
namespace {

constexpr std::size_t kRawKeySize = 32;
constexpr std::uintmax_t kMaxKeyFileSize = 64 * 1024;

struct CtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using CtxHandle = std::unique_ptr<EVP_MD_CTX, CtxDeleter>;

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioHandle = std::unique_ptr<BIO, BioDeleter>;

// Wipes a copy of the private key when it goes out of scope.
struct Wiped {
    std::string text;
    // OPENSSL_cleanse overwrites the bytes before the string releases its memory. Only this
    // object's buffer is wiped.
    ~Wiped() { OPENSSL_cleanse(text.data(), text.size()); }
};

// Answers a PEM passphrase request with "no passphrase", so that reading never prompts.
int NoPassphrase(char*, int, int, void*) { return -1; }

// A null key counts as not Ed25519, so a failed parse and a key of another type give the same
// error.
bool IsEd25519(const EVP_PKEY* key) { return key && EVP_PKEY_is_a(key, "ED25519"); }

std::string ReadKeyFile(const std::string& path)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // The size limit applies only when the size can be read. Any other problem with the path is
    // left for ReadWholeFile to report.
    if (!ec && size > kMaxKeyFileSize)
        throw VlError(path + " is not a key file: it holds more than 64 KiB");
    std::string bytes, error;
    if (!platform::ReadWholeFile(path, bytes, &error))
        throw VlError(error);
    return bytes;
}

}  // namespace

void KeyDeleter::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

PrivateKey GenerateKey()
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key)
        throw VlError("Cannot create an Ed25519 key");
    return PrivateKey{KeyHandle(key)};
}

PublicKey PublicKeyOf(const PrivateKey& key)
{
    unsigned char raw[kRawKeySize];
    // size goes in as the buffer's capacity and comes back as the length written. It is then
    // checked against 32.
    std::size_t size = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key.key.get(), raw, &size) != 1 || size != kRawKeySize)
        throw VlError("Cannot take the public key of an Ed25519 key");
    // A new key built from the raw public bytes alone holds no private part.
    EVP_PKEY* pub = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw, size);
    if (!pub)
        throw VlError("Cannot take the public key of an Ed25519 key");
    return PublicKey{KeyHandle(pub)};
}

std::string PrivateKeyPem(const PrivateKey& key)
{
    // The PEM text is kept in a memory BIO backed by OpenSSL's secure heap.
    BioHandle bio(BIO_new(BIO_s_secmem()));
    // The null cipher and passphrase arguments write the PEM unencrypted.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw VlError("Cannot write the private key as PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The bytes are copied out before the BIO is freed on return.
    return std::string(data, static_cast<std::size_t>(size));
}

std::string PublicKeyLine(const PublicKey& key)
{
    unsigned char raw[kRawKeySize];
    std::size_t size = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key.key.get(), raw, &size) != 1 || size != kRawKeySize)
        throw VlError("Cannot write the public key");
    return Base64Encode(std::string_view(reinterpret_cast<const char*>(raw), size)) + "\n";
}

PrivateKey PrivateKeyFromPem(std::string_view pem, std::string_view source)
{
    BioHandle bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr) : nullptr;
    // The handle takes ownership before the type check, so a key of the wrong type is still freed
    // when the check throws.
    KeyHandle handle(key);
    if (!IsEd25519(key))
        throw VlError(std::string(source) + " is not an Ed25519 private key");
    return PrivateKey{std::move(handle)};
}

PublicKey PublicKeyFromLine(std::string_view text, std::string_view source)
{
    // At most one line ending is removed. Any other trailing byte makes the strict Base64Decode
    // fail.
    if (text.ends_with("\r\n"))
        text.remove_suffix(2);
    else if (text.ends_with('\n'))
        text.remove_suffix(1);
    const std::optional<std::string> raw = Base64Decode(text);
    // Only exactly 32 decoded bytes are offered to OpenSSL. Wrong base64 and a wrong length both
    // lead to the one error below.
    EVP_PKEY* key = raw && raw->size() == kRawKeySize
                        ? EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                      reinterpret_cast<const unsigned char*>(raw->data()), raw->size())
                        : nullptr;
    if (!key)
        throw VlError(std::string(source) + " is not an Ed25519 public key (one line of base64 of 32 bytes)");
    return PublicKey{KeyHandle(key)};
}

PrivateKey LoadPrivateKey(const std::string& path)
{
    const Wiped pem{ReadKeyFile(path)};
    return PrivateKeyFromPem(pem.text, path);
}

PublicKey LoadPublicKey(const std::string& path) { return PublicKeyFromLine(ReadKeyFile(path), path); }

void WritePrivateKey(const std::string& path, const PrivateKey& key)
{
    std::error_code ec;
    // symlink_status does not follow links, so a link at the path counts as existing even when it
    // is dangling. The type none means the status itself could not be read.
    const std::filesystem::file_type type = std::filesystem::symlink_status(path, ec).type();
    if (type == std::filesystem::file_type::none)
        throw VlError("Cannot create " + path + ": " + ec.message());
    // A directory, a link or a file already at the path are all refused.
    if (type != std::filesystem::file_type::not_found)
        throw VlError(path + " already exists; a key file is never replaced");
    const Wiped pem{PrivateKeyPem(key)};
    std::string error;
    // The PEM is handed over with mode 0600. Its text is wiped when pem goes out of scope, after
    // the write either succeeds or throws.
    if (!platform::CreateFileAtomically(path, pem.text, 0600, &error))
        throw VlError(error);
}

void WritePublicKey(const std::string& path, const PublicKey& key)
{
    std::string error;
    if (!platform::WriteFileAtomically(path, PublicKeyLine(key), &error, 0644))
        throw VlError(error);
}

std::string SignBytes(const PrivateKey& key, std::string_view message)
{
    unsigned char signature[kSignatureSize];
    std::size_t size = sizeof signature;
    CtxHandle ctx(EVP_MD_CTX_new());
    // Ed25519 hashes the message itself: no digest is named.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &size, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1 ||
        size != kSignatureSize)
        throw VlError("Cannot sign with the Ed25519 key");
    return std::string(reinterpret_cast<const char*>(signature), size);
}

bool SignatureHolds(const PublicKey& key, std::string_view message, std::string_view signature)
{
    CtxHandle ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.key.get()) != 1)
        throw VlError("Cannot verify the signature");
    // A signature of the wrong length gives false without calling OpenSSL. A context that cannot
    // be set up throws instead, so false means only that the signature does not hold.
    return signature.size() == kSignatureSize &&
           EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace vellum::sign
