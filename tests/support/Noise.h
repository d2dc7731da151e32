#pragma once
// Bytes that do not compress, as machine code mostly does not: the same for the same seed.
#include <cstddef>
#include <random>
#include <string>

namespace vellum::test {

inline std::string Noise(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

}  // namespace vellum::test
