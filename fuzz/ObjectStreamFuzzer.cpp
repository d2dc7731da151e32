// Feeds arbitrary bytes to the object stream reader as a client and as a server file. Every
// rejection must be one of the model's messages; whatever is accepted must round-trip.
#include <cstddef>
#include <cstdint>

#include "fuzz/StreamCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vellum::fuzz::CheckStream(std::span(data, size));
    return 0;
}
