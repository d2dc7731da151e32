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

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <divsufsort.h>
#include <zstd.h>

#include "delta/MappedFile.h"
#include "model/Errors.h"
#include "platform/AtomicFile.h"

namespace vellum::delta {
namespace {

constexpr char kMagic[8] = {'V', 'L', 'B', 'S', 'D', 'I', 'F', '1'};
constexpr std::size_t kHeaderSize = 24;
constexpr int kLevel = 19;
// 8 MiB: each of the three decoders holds one such window at most.
constexpr int kWindowLog = 23;

using Bytes = const unsigned char*;

void PutU64(std::string& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint64_t GetU64(const char* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

std::size_t MatchLength(Bytes a, std::size_t aSize, Bytes b, std::size_t bSize)
{
    std::size_t i = 0;
    while (i < aSize && i < bSize && a[i] == b[i])
        ++i;
    return i;
}

// The longest match of `next` in the old file among the suffixes sa[lo..hi].
std::size_t Search(const std::vector<saidx_t>& sa, Bytes old, std::size_t oldSize, Bytes next, std::size_t nextSize,
                   std::size_t lo, std::size_t hi, std::size_t& pos)
{
    while (hi - lo >= 2) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const auto at = static_cast<std::size_t>(sa[mid]);
        if (std::memcmp(old + at, next, std::min(oldSize - at, nextSize)) < 0)
            lo = mid;
        else
            hi = mid;
    }
    const auto a = static_cast<std::size_t>(sa[lo]);
    const auto b = static_cast<std::size_t>(sa[hi]);
    const std::size_t x = MatchLength(old + a, oldSize - a, next, nextSize);
    const std::size_t y = MatchLength(old + b, oldSize - b, next, nextSize);
    pos = x > y ? a : b;
    return std::max(x, y);
}

std::string Compress(const std::string& bytes)
{
    std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> cctx(ZSTD_createCCtx(), ZSTD_freeCCtx);
    if (!cctx)
        throw VlError("Cannot start zstd");
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, kLevel);
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_windowLog, kWindowLog);
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1);
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    const std::size_t size = ZSTD_compress2(cctx.get(), out.data(), out.size(), bytes.data(), bytes.size());
    if (ZSTD_isError(size))
        throw VlError(std::string("Cannot compress a patch: ") + ZSTD_getErrorName(size));
    out.resize(size);
    return out;
}

// One of the patch's three frames, read in order into the caller's buffers.
class FrameReader {
public:
    FrameReader(const char* data, std::size_t size, const std::string& damaged)
        : dctx_(ZSTD_createDCtx(), ZSTD_freeDCtx), in_{data, size, 0}, damaged_(damaged)
    {
        if (!dctx_)
            throw VlError("Cannot start zstd");
        ZSTD_DCtx_setParameter(dctx_.get(), ZSTD_d_windowLogMax, kWindowLog);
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

void MakeSuffixPatch(const MappedInput& source, const MappedInput& target, const std::string& patchPath)
{
    const auto old = reinterpret_cast<Bytes>(source.data());
    const auto now = reinterpret_cast<Bytes>(target.data());
    const std::size_t oldSize = source.size(), newSize = target.size();
    if (oldSize >= kSuffixSourceLimit - 1)
        throw VlError("A source of 2 GiB or more has no suffix array here");
    std::vector<saidx_t> sa(std::max<std::size_t>(oldSize, 1));
    if (oldSize > 0 && divsufsort(old, sa.data(), static_cast<saidx_t>(oldSize)) != 0)
        throw VlError("Cannot sort the source's suffixes");

    std::string control, difference, extra;
    const auto run = [&](std::int64_t add, std::int64_t copy, std::int64_t seek) {
        PutU64(control, static_cast<std::uint64_t>(add));
        PutU64(control, static_cast<std::uint64_t>(copy));
        PutU64(control, static_cast<std::uint64_t>(seek));
    };
    std::size_t scan = 0, len = 0, pos = 0, lastScan = 0, lastPos = 0;
    std::int64_t lastOffset = 0;
    const auto oldAt = [&](std::size_t i, std::int64_t offset) {
        const std::int64_t at = static_cast<std::int64_t>(i) + offset;
        return at >= 0 && static_cast<std::size_t>(at) < oldSize ? static_cast<int>(old[at]) : -1;
    };
    while (scan < newSize) {
        std::int64_t oldScore = 0;
        const auto length = [&] { return static_cast<std::int64_t>(len); };
        for (std::size_t scsc = scan += len; scan < newSize; ++scan) {
            len = oldSize == 0 ? 0 : Search(sa, old, oldSize, now + scan, newSize - scan, 0, oldSize - 1, pos);
            for (; scsc < scan + len; ++scsc)
                if (oldAt(scsc, lastOffset) == now[scsc])
                    ++oldScore;
            if ((length() == oldScore && len != 0) || length() > oldScore + 8)
                break;
            if (oldAt(scan, lastOffset) == now[scan])
                --oldScore;
        }
        if (length() == oldScore && scan != newSize)
            continue;
        // Forwards from the last match, backwards from this one, as far as most bytes agree.
        std::int64_t s = 0, best = 0;
        std::size_t lenF = 0;
        for (std::size_t i = 0; lastScan + i < scan && lastPos + i < oldSize;) {
            if (old[lastPos + i] == now[lastScan + i])
                ++s;
            ++i;
            if (s * 2 - static_cast<std::int64_t>(i) > best * 2 - static_cast<std::int64_t>(lenF)) {
                best = s;
                lenF = i;
            }
        }
        std::size_t lenB = 0;
        if (scan < newSize) {
            s = 0;
            best = 0;
            for (std::size_t i = 1; scan >= lastScan + i && pos >= i; ++i) {
                if (old[pos - i] == now[scan - i])
                    ++s;
                if (s * 2 - static_cast<std::int64_t>(i) > best * 2 - static_cast<std::int64_t>(lenB)) {
                    best = s;
                    lenB = i;
                }
            }
        }
        if (lastScan + lenF > scan - lenB) {  // the two overlap: split where the most bytes agree
            const std::size_t overlap = (lastScan + lenF) - (scan - lenB);
            s = 0;
            best = 0;
            std::size_t lenS = 0;
            for (std::size_t i = 0; i < overlap; ++i) {
                if (now[lastScan + lenF - overlap + i] == old[lastPos + lenF - overlap + i])
                    ++s;
                if (now[scan - lenB + i] == old[pos - lenB + i])
                    --s;
                if (s > best) {
                    best = s;
                    lenS = i + 1;
                }
            }
            lenF += lenS - overlap;
            lenB -= lenS;
        }
        for (std::size_t i = 0; i < lenF; ++i)
            difference.push_back(static_cast<char>(now[lastScan + i] - old[lastPos + i]));
        const std::size_t copy = (scan - lenB) - (lastScan + lenF);
        extra.append(reinterpret_cast<const char*>(now + lastScan + lenF), copy);
        run(static_cast<std::int64_t>(lenF), static_cast<std::int64_t>(copy),
            static_cast<std::int64_t>(pos - lenB) - static_cast<std::int64_t>(lastPos + lenF));
        lastScan = scan - lenB;
        lastPos = pos - lenB;
        lastOffset = static_cast<std::int64_t>(pos) - static_cast<std::int64_t>(scan);
    }
    const std::string c = Compress(control), d = Compress(difference), e = Compress(extra);
    std::string patch(kMagic, sizeof kMagic);
    PutU64(patch, c.size());
    PutU64(patch, d.size());
    patch += c + d + e;
    std::string error;
    if (!platform::WriteFileAtomically(patchPath, patch, &error))
        throw VlError(error);
}

void ApplySuffixPatch(const MappedInput& source, const std::string& patchPath, const std::string& outPath,
                      std::uint64_t targetSize)
{
    const MappedInput patch(patchPath);
    const std::string damaged = "The patch " + patchPath + " is damaged";
    if (patch.size() < kHeaderSize || std::memcmp(patch.data(), kMagic, sizeof kMagic) != 0)
        throw VlError(damaged + ": no patch header");
    const std::uint64_t controlSize = GetU64(patch.data() + 8), differenceSize = GetU64(patch.data() + 16);
    const std::uint64_t room = patch.size() - kHeaderSize;
    if (controlSize > room || differenceSize > room - controlSize)
        throw VlError(damaged + ": its frames are larger than the patch");
    const char* frames = patch.data() + kHeaderSize;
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
