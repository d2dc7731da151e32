// The patch is a header and three zstd frames:
//
//   "VLBSDIF1"  u64 size of the control frame  u64 size of the difference frame  (little-endian)
//   control frame:     one entry per run, three i64: bytes added to the old file, new bytes, and
//                      how far the old position moves after them
//   difference frame:  for each run, the new bytes minus the old bytes at the old position
//   new bytes frame:   for each run, the bytes that are new
//
// Runs are found as the suffix-sorting differ does: the longest match of the new file's next bytes
// in the old file (binary search in its suffix array, libdivsufsort), extended forwards and back
// where most bytes still agree, so that code moved by a few bytes (a changed address inside each
// instruction) becomes one run of mostly zero differences, which zstd makes small.
//
// Applying reads the three frames in step, each through a streaming decoder whose window is held to
// kWindowLog (the maker compresses with no larger), so its memory is three windows whatever the
// patch says. The output is the mapped file of the signed size; each run is checked against it and
// against the old file before a byte is written, and all three frames must end with the last run.
#include "delta/SuffixPatch.h"

#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <zstd.h>

#include "delta/MappedFile.h"
#include "model/Errors.h"

namespace vellum::delta {
namespace {

using Bytes = const unsigned char*;

std::uint64_t GetU64(const char* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// One of the patch's three frames, read in order into the caller's buffers.
class FrameReader {
public:
    FrameReader(const char* data, std::size_t size, const std::string& damaged)
        : dctx_(ZSTD_createDCtx(), ZSTD_freeDCtx), in_{data, size, 0}, damaged_(damaged)
    {
        if (!dctx_)
            throw VlError("Cannot start zstd");
        ZSTD_DCtx_setParameter(dctx_.get(), ZSTD_d_windowLogMax, kSuffixWindowLog);
    }
    void Read(char* out, std::size_t size)
    {
        ZSTD_outBuffer buffer{out, size, 0};
        while (buffer.pos < buffer.size) {
            const std::size_t inBefore = in_.pos, outBefore = buffer.pos;
            last_ = ZSTD_decompressStream(dctx_.get(), &buffer, &in_);
            if (ZSTD_isError(last_))
                throw VlError(damaged_ + ": " + ZSTD_getErrorName(last_));
            // With room to write and nothing to read or write, the decoder waits for bytes that
            // the patch does not have.
            if (in_.pos == inBefore && buffer.pos == outBefore)
                throw VlError(damaged_ + ": it ends too early");
        }
    }
    // The frame ends here, and nothing follows it.
    void Finish()
    {
        if (last_ != 0 || in_.pos != in_.size) {
            char extra = 0;
            ZSTD_outBuffer buffer{&extra, 1, 0};
            last_ = ZSTD_decompressStream(dctx_.get(), &buffer, &in_);
            if (ZSTD_isError(last_) || buffer.pos != 0 || last_ != 0 || in_.pos != in_.size)
                throw VlError(damaged_ + ": it does not end with the last run");
        }
    }

private:
    std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> dctx_;
    ZSTD_inBuffer in_;
    std::size_t last_ = 1;  // not at the end of a frame
    std::string damaged_;
};

}  // namespace

void ApplySuffixPatch(const MappedInput& source, const std::string& patchPath, const std::string& outPath,
                      std::uint64_t targetSize)
{
    const MappedInput patch(patchPath);
    const std::string damaged = "The patch " + patchPath + " is damaged";
    if (patch.size() < kSuffixHeaderSize || std::memcmp(patch.data(), kSuffixMagic, sizeof kSuffixMagic) != 0)
        throw VlError(damaged + ": no patch header");
    const std::uint64_t controlSize = GetU64(patch.data() + 8), differenceSize = GetU64(patch.data() + 16);
    const std::uint64_t room = patch.size() - kSuffixHeaderSize;
    if (controlSize > room || differenceSize > room - controlSize)
        throw VlError(damaged + ": its frames are larger than the patch");
    const char* frames = patch.data() + kSuffixHeaderSize;
    FrameReader control(frames, controlSize, damaged);
    FrameReader difference(frames + controlSize, differenceSize, damaged);
    FrameReader extra(frames + controlSize + differenceSize, room - controlSize - differenceSize, damaged);

    MappedOutput output(outPath, targetSize);
    const auto old = reinterpret_cast<Bytes>(source.data());
    const std::uint64_t oldSize = source.size();
    std::uint64_t written = 0;
    std::int64_t oldPos = 0;
    while (written < targetSize) {
        std::array<char, 24> entry{};
        control.Read(entry.data(), entry.size());
        const auto add = static_cast<std::int64_t>(GetU64(entry.data()));
        const auto copy = static_cast<std::int64_t>(GetU64(entry.data() + 8));
        const auto seek = static_cast<std::int64_t>(GetU64(entry.data() + 16));
        if (add < 0 || copy < 0 || static_cast<std::uint64_t>(add) > targetSize - written ||
            static_cast<std::uint64_t>(copy) > targetSize - written - static_cast<std::uint64_t>(add))
            throw VlError(damaged + ": it makes more than " + std::to_string(targetSize) + " bytes");
        if (oldPos < 0 || static_cast<std::uint64_t>(oldPos) > oldSize ||
            static_cast<std::uint64_t>(add) > oldSize - static_cast<std::uint64_t>(oldPos))
            throw VlError(damaged + ": it reads outside the installed file");
        char* out = output.data() + written;
        difference.Read(out, static_cast<std::size_t>(add));
        for (std::int64_t i = 0; i < add; ++i)
            out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) + old[oldPos + i]);
        extra.Read(out + add, static_cast<std::size_t>(copy));
        written += static_cast<std::uint64_t>(add + copy);
        if (seek > std::numeric_limits<std::int64_t>::max() / 2 || seek < std::numeric_limits<std::int64_t>::min() / 2)
            throw VlError(damaged + ": it reads outside the installed file");
        oldPos += add + seek;
    }
    control.Finish();
    difference.Finish();
    extra.Finish();
    output.Keep();
}

}  // namespace vellum::delta
