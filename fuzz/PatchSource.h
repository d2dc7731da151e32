#pragma once
// The installed file the patch fuzzer applies its inputs to: 4 KiB of bytes from a formula, so
// that the seeds in corpus/patch can be made from the same bytes (corpus/patch/README).
#include <string>

namespace vellum::fuzz {

inline std::string PatchSource()
{
    std::string bytes(4096, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 13) & 0xFF);
    return bytes;
}

}  // namespace vellum::fuzz
