#pragma once
// Binary patches between two versions of one file, and whole files compressed, for the updates
// that send what changed instead of whole files. Standard C++ and libzstd.
//
// A patch is made once by the publisher and applied by every installed copy: applying takes a
// patch from the network, so it trusts no length read from it. Its memory is bounded whatever the
// patch says (the source is mapped, not read into memory), and its output stops one byte past the
// size the signed manifest gives. Every error is a VlError; a file half written is removed.
#include <cstdint>
#include <string>
#include <string_view>

namespace vellum::delta {

// The methods a patch may be made with (the patch list names one per patch).
inline constexpr std::string_view kZstdPrefix = "zstd-prefix";  // zstd with the source as its prefix
// Runs that copy the source with a few bytes changed, found by suffix sorting, and new bytes; zstd
// inside. Smaller where code moved (native programs); slower to make, with memory of about five
// times the source's size.
inline constexpr std::string_view kBsdiffZstd = "bsdiff-zstd";

// Writes at patchPath a patch that turns sourcePath into targetPath with `method`, or with the
// method that makes it smallest when none is named; returns the method's name.
std::string MakePatch(const std::string& sourcePath, const std::string& targetPath, const std::string& patchPath,
                      std::string_view method = {});

// Writes the file at path compressed with zstd at compressedPath.
void CompressFile(const std::string& path, const std::string& compressedPath);

// Writes outPath from sourcePath and the patch; refuses (VlError) an unknown method, a damaged
// patch, and a result that is not exactly targetSize bytes long; memory bounded whatever the patch
// says. Nothing is left at outPath after a failure.
void ApplyPatch(std::string_view method, const std::string& sourcePath, const std::string& patchPath,
                const std::string& outPath, std::uint64_t targetSize);

// Writes outPath from a file CompressFile wrote; refuses a damaged one and a result that is not
// exactly targetSize bytes long. Nothing is left at outPath after a failure.
void DecompressFile(const std::string& compressedPath, const std::string& outPath, std::uint64_t targetSize);

}  // namespace vellum::delta
