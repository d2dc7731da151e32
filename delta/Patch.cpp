#include "delta/Patch.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>
#include <zstd_errors.h>

#include "model/Errors.h"
#include "delta/MappedFile.h"
#include "delta/SuffixPatch.h"
#include "delta/ZstdFrame.h"
#include "platform/AtomicFile.h"

namespace vellum::delta {
namespace {

constexpr int kLevel = 19;

struct CCtxDeleter {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DCtxDeleter {
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

void Check(std::size_t code, const std::string& what)
{
    if (ZSTD_isError(code))
        throw VlError(what + ": " + ZSTD_getErrorName(code));
}

// The smallest window (a power of two, within zstd's bounds) that reaches back over `bytes`: a
// patch's window covers the whole source and the target, so every part of the source stays in
// reach to the last byte of the target.
int WindowLogFor(std::uint64_t bytes)
{
    const ZSTD_bounds bounds = ZSTD_cParam_getBounds(ZSTD_c_windowLog);
    int log = bounds.lowerBound;
    while (log < bounds.upperBound && (std::uint64_t{1} << log) < bytes)
        ++log;
    return log;
}

// Decodes the single zstd frame of `inputPath` (with `prefix` as the data before it) into a new
// file of exactly `targetSize` bytes. The decoder writes into the mapped output file and reads
// the prefix where it is mapped: its own memory is its fixed context, whatever window or content
// size the frame declares. A frame that would write more than targetSize fails as soon as it
// would (the output has no room), one that writes less is refused, and so is anything after it.
void DecompressTo(const std::string& inputPath, const MappedInput* prefix, const std::string& outPath,
                  std::uint64_t targetSize, std::string_view what)
{
    const MappedInput input(inputPath);
    const std::string damaged = "The " + std::string(what) + " " + inputPath + " is damaged";
    if (ZSTD_findFrameCompressedSize(input.data(), input.size()) != input.size())
        throw VlError(damaged + ": not a single zstd frame");
    std::unique_ptr<ZSTD_DCtx, DCtxDeleter> dctx(ZSTD_createDCtx());
    if (!dctx)
        throw VlError("Cannot start zstd");
    if (prefix && prefix->size() > 0)
        Check(ZSTD_DCtx_refPrefix(dctx.get(), prefix->data(), prefix->size()), damaged);
    MappedOutput output(outPath, targetSize);
    const std::size_t written =
        ZSTD_decompressDCtx(dctx.get(), output.data(), output.size(), input.data(), input.size());
    if (ZSTD_getErrorCode(written) == ZSTD_error_dstSize_tooSmall)
        throw VlError(damaged + ": it makes more than " + std::to_string(targetSize) + " bytes");
    Check(written, damaged);
    if (written != targetSize)
        throw VlError(damaged + ": it makes " + std::to_string(written) + " bytes, not " + std::to_string(targetSize));
    output.Keep();
}

// Runs `apply`, which writes outPath; after any failure nothing is left there, not even a file
// that was there before: the caller never mistakes an old file for the result.
void Writing(const std::string& outPath, const std::function<void()>& apply)
{
    try {
        apply();
    } catch (...) {
        platform::RemoveFileOrLink(outPath);
        throw;
    }
}

}  // namespace

// (ZstdFrame.h) Compresses `input` (with `prefix` as the data before it, when not empty) into one zstd frame at
// `outPath`. The whole input is handed over at once, so the library reads it where it is mapped.
void CompressTo(const MappedInput& input, const MappedInput* prefix, const std::string& outPath)
{
    std::unique_ptr<ZSTD_CCtx, CCtxDeleter> cctx(ZSTD_createCCtx());
    if (!cctx)
        throw VlError("Cannot start zstd");
    const std::uint64_t reach = input.size() + (prefix ? prefix->size() : 0);
    const std::string what = "Cannot compress into " + outPath;
    Check(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, kLevel), what);
    Check(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_windowLog, WindowLogFor(reach)), what);
    Check(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_enableLongDistanceMatching, 1), what);
    Check(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1), what);
    if (prefix && prefix->size() > 0)
        Check(ZSTD_CCtx_refPrefix(cctx.get(), prefix->data(), prefix->size()), what);
    std::vector<char> out(ZSTD_compressBound(input.size()));
    const std::size_t size = ZSTD_compress2(cctx.get(), out.data(), out.size(), input.data(), input.size());
    Check(size, what);
    std::string error;
    if (!platform::WriteFileAtomically(outPath, std::string_view(out.data(), size), &error))
        throw VlError(error);
}

void CompressFile(const std::string& path, const std::string& compressedPath)
{
    const MappedInput input(path);
    CompressTo(input, nullptr, compressedPath);
}

void ApplyPatch(std::string_view method, const std::string& sourcePath, const std::string& patchPath,
                const std::string& outPath, std::uint64_t targetSize)
{
    Writing(outPath, [&] {
        if (method != kZstdPrefix && method != kBsdiffZstd)
            throw VlError("Unknown patch method \"" + std::string(method) + "\"");
        const MappedInput source(sourcePath);
        if (method == kBsdiffZstd)
            ApplySuffixPatch(source, patchPath, outPath, targetSize);
        else
            DecompressTo(patchPath, &source, outPath, targetSize, "patch");
    });
}

void DecompressFile(const std::string& compressedPath, const std::string& outPath, std::uint64_t targetSize)
{
    Writing(outPath, [&] { DecompressTo(compressedPath, nullptr, outPath, targetSize, "compressed file"); });
}

}  // namespace vellum::delta
