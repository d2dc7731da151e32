#pragma once
// The method "bsdiff-zstd": the new file as runs that copy the old file with a few bytes changed
// (found through the old file's suffix array) and runs of new bytes, compressed with zstd. Internal
// to the library: Patch.h chooses it where it makes the smaller patch.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vellum::delta {

class MappedInput;

// The suffix array is of 32-bit positions: a source this large or larger has none.
// The patch's format, shared by its maker and its applier (SuffixPatch.cpp says what it is).
inline constexpr char kSuffixMagic[8] = {'V', 'L', 'B', 'S', 'D', 'I', 'F', '1'};
inline constexpr std::size_t kSuffixHeaderSize = 24;
// 8 MiB: the maker compresses each frame with no larger window, and each of the applier's three
// decoders holds one such window at most.
inline constexpr int kSuffixWindowLog = 23;

inline constexpr std::uint64_t kSuffixSourceLimit = std::uint64_t{1} << 31;

// Writes the patch of `target` from `source` at patchPath. Refuses a source of kSuffixSourceLimit or more.
// In SuffixPatchMaker.cpp, so that programs that only apply patches do not link the suffix sorting.
void MakeSuffixPatch(const MappedInput& source, const MappedInput& target, const std::string& patchPath);

// Writes outPath (exactly targetSize bytes) from the source and the patch, or refuses the patch.
void ApplySuffixPatch(const MappedInput& source, const std::string& patchPath, const std::string& outPath,
                      std::uint64_t targetSize);

}  // namespace vellum::delta
