#pragma once
// SHA-256 of bytes and of files, as lower-case hex.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vellum::sign {

struct Digest {
    std::string sha256;  // 64 lower-case hex digits
    std::uint64_t size = 0;
};

Digest DigestOf(std::string_view bytes);

// Whether `text` is 64 lower-case hex digits, the form of Digest::sha256.
bool IsSha256Hex(std::string_view text);

// Called after every block read with the bytes read so far; it may throw to stop the reading.
using ReadProgress = std::function<void(std::uint64_t bytesRead)>;

// Reads the file in large blocks through one block the calling thread keeps for every file it
// hashes (memory stays at one block per thread whatever the sizes). Only a regular file is read:
// a link, a FIFO, a device or a folder is refused. VlError on any failure.
Digest DigestOfFile(const std::string& path, const ReadProgress& progress = {});

}  // namespace vellum::sign
