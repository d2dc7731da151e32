#include "sign/Sha256.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <openssl/evp.h>

#include "model/Errors.h"

namespace vellum::sign {
namespace {

constexpr std::size_t kBlockSize = 1 << 20;

struct CtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

class Hasher {
public:
    Hasher() : ctx_(EVP_MD_CTX_new())
    {
        if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1)
            throw VlError("Cannot start a SHA-256 digest");
    }
    void Add(const void* data, std::size_t size)
    {
        if (EVP_DigestUpdate(ctx_.get(), data, size) != 1)
            throw VlError("SHA-256 digest failed");
        size_ += size;
    }
    Digest Finish()
    {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(ctx_.get(), md, &length) != 1)
            throw VlError("SHA-256 digest failed");
        static constexpr char kHex[] = "0123456789abcdef";
        Digest digest;
        for (unsigned int i = 0; i < length; ++i) {
            digest.sha256 += kHex[md[i] >> 4];
            digest.sha256 += kHex[md[i] & 15];
        }
        digest.size = size_;
        return digest;
    }

private:
    std::unique_ptr<EVP_MD_CTX, CtxDeleter> ctx_;
    std::uint64_t size_ = 0;
};

}  // namespace

Digest DigestOf(std::string_view bytes)
{
    Hasher hasher;
    hasher.Add(bytes.data(), bytes.size());
    return hasher.Finish();
}

Digest DigestOfFile(const std::string& path, const ReadProgress& progress)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec)
        throw VlError("Cannot read " + path + ": " + ec.message());
    if (status.type() == fs::file_type::symlink)
        throw VlError("Cannot read " + path + ": it is a symbolic link");
    if (status.type() != fs::file_type::regular)
        throw VlError("Cannot read " + path + ": it is not a regular file");

    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw VlError("Cannot read " + path);
    Hasher hasher;
    // Reads of this size go past the stream's own buffer, straight into the block. One block per
    // thread, made once and never cleared: a folder of small files would otherwise spend most of
    // its time allocating and zero-filling a block per file. Each read fills what it uses before
    // it is hashed, and nothing of it is kept between reads, so a progress callback that hashes
    // another file on this thread does no harm.
    thread_local const std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(kBlockSize);
    std::uint64_t read = 0;
    while (in) {
        in.read(block.get(), static_cast<std::streamsize>(kBlockSize));
        hasher.Add(block.get(), static_cast<std::size_t>(in.gcount()));
        read += static_cast<std::uint64_t>(in.gcount());
        if (progress)
            progress(read);
    }
    if (in.bad() || !in.eof())
        throw VlError("Cannot read " + path);
    return hasher.Finish();
}

bool IsSha256Hex(std::string_view text)
{
    if (text.size() != 64)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

}  // namespace vellum::sign
