#pragma once
// One zstd frame of a mapped file, shared by the patch maker and the compressed files (Patch.cpp).
#include <string>

namespace vellum::delta {

class MappedInput;

// Compresses `input` (with `prefix` as the data before it, when not null) into one zstd frame at
// `outPath`, written whole.
void CompressTo(const MappedInput& input, const MappedInput* prefix, const std::string& outPath);

}  // namespace vellum::delta
