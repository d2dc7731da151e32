// The maker of the suffix-sorting patch (the format is described in SuffixPatch.cpp).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <divsufsort.h>
#include <zstd.h>

#include "delta/MappedFile.h"
#include "delta/SuffixPatch.h"
#include "model/Errors.h"
#include "platform/AtomicFile.h"

namespace vellum::delta {
namespace {

// zstd compression level that Compress uses for each of the control, difference and extra streams.
constexpr int kLevel = 19;

using Bytes = const unsigned char*;

// Appends v as eight bytes, least significant first, so 0x0102 becomes 02 01 00 00 00 00 00 00;
// negative seeks arrive here already cast, as two's complement.
void PutU64(std::string& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Stops at the first differing byte or at the end of the shorter input, so an empty input gives 0.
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
    // memcmp only looks at the shorter length, so a suffix that is a prefix of next counts as not
    // below it and moves hi. The loop ends with lo and hi adjacent, and the longest match then
    // lies at one of those two neighbours, so both are measured.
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
    // On a tie the suffix at sa[hi] wins.
    pos = x > y ? a : b;
    return std::max(x, y);
}

std::string Compress(const std::string& bytes)
{
    std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> cctx(ZSTD_createCCtx(), ZSTD_freeCCtx);
    if (!cctx)
        throw VlError("Cannot start zstd");
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, kLevel);
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_windowLog, kSuffixWindowLog);
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1);
    // ZSTD_compressBound is the worst case, so one ZSTD_compress2 call always fits and out is then
    // shrunk to the real size.
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    const std::size_t size = ZSTD_compress2(cctx.get(), out.data(), out.size(), bytes.data(), bytes.size());
    if (ZSTD_isError(size))
        throw VlError(std::string("Cannot compress a patch: ") + ZSTD_getErrorName(size));
    out.resize(size);
    return out;
}

}  // namespace

void MakeSuffixPatch(const MappedInput& source, const MappedInput& target, const std::string& patchPath)
{
    const auto old = reinterpret_cast<Bytes>(source.data());
    const auto now = reinterpret_cast<Bytes>(target.data());
    const std::size_t oldSize = source.size(), newSize = target.size();
    // The size is cast to saidx_t for divsufsort, so anything this large stops here before any
    // sorting.
    if (oldSize >= kSuffixSourceLimit - 1)
        throw VlError("A source of 2 GiB or more has no suffix array here");
    // Holds at least one element so sa.data() is valid. With an empty source no sort runs and len
    // stays 0, so every new byte goes to extra in a single run.
    std::vector<saidx_t> sa(std::max<std::size_t>(oldSize, 1));
    if (oldSize > 0 && divsufsort(old, sa.data(), static_cast<saidx_t>(oldSize)) != 0)
        throw VlError("Cannot sort the source's suffixes");

    std::string control, difference, extra;
    // Appends one control triple: add bytes taken through difference, copy bytes taken from extra,
    // then a move of the old position by seek, which may be negative.
    const auto run = [&](std::int64_t add, std::int64_t copy, std::int64_t seek) {
        PutU64(control, static_cast<std::uint64_t>(add));
        PutU64(control, static_cast<std::uint64_t>(copy));
        PutU64(control, static_cast<std::uint64_t>(seek));
    };
    // lastScan and lastPos mark where the pending add region starts in new and old, and lastOffset
    // is the old-minus-new offset of the previous match.
    std::size_t scan = 0, len = 0, pos = 0, lastScan = 0, lastPos = 0;
    std::int64_t lastOffset = 0;
    // Gives -1 outside old, a value no byte of now can equal.
    const auto oldAt = [&](std::size_t i, std::int64_t offset) {
        const std::int64_t at = static_cast<std::int64_t>(i) + offset;
        return at >= 0 && static_cast<std::size_t>(at) < oldSize ? static_cast<int>(old[at]) : -1;
    };
    while (scan < newSize) {
        std::int64_t oldScore = 0;
        const auto length = [&] { return static_cast<std::int64_t>(len); };
        // scsc marks how far oldScore has counted the bytes that agree under lastOffset, so each
        // byte is counted once as scan advances.
        for (std::size_t scsc = scan += len; scan < newSize; ++scan) {
            len = oldSize == 0 ? 0 : Search(sa, old, oldSize, now + scan, newSize - scan, 0, oldSize - 1, pos);
            for (; scsc < scan + len; ++scsc)
                if (oldAt(scsc, lastOffset) == now[scsc])
                    ++oldScore;
            // Takes a match that the previous offset already explains completely, or one that
            // beats it by more than 8 bytes. For example, len 20 against oldScore 11 breaks
            // because 20 > 19.
            if ((length() == oldScore && len != 0) || length() > oldScore + 8)
                break;
            // The byte at scan leaves the window before scan moves on.
            if (oldAt(scan, lastOffset) == now[scan])
                --oldScore;
        }
        // A match that only repeats the previous offset emits nothing, and scanning resumes past
        // it. At the end of new a run is always emitted so that the rest gets flushed.
        if (length() == oldScore && scan != newSize)
            continue;
        // Forwards from the last match, backwards from this one, as far as most bytes agree.
        std::int64_t s = 0, best = 0;
        std::size_t lenF = 0;
        // Keeps the length where 2s - i peaks. With agree, agree, differ, agree the scores are 1,
        // 2, 1, 2, so lenF is 2, because a tie does not extend it.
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
            // Applies the same rule backwards from the new match, never reaching before lastScan
            // or before the start of old.
            for (std::size_t i = 1; scan >= lastScan + i && pos >= i; ++i) {
                if (old[pos - i] == now[scan - i])
                    ++s;
                if (s * 2 - static_cast<std::int64_t>(i) > best * 2 - static_cast<std::int64_t>(lenB)) {
                    best = s;
                    lenB = i;
                }
            }
        }
        // s counts the bytes that agree under the forward offset minus those that agree under the
        // backward one, and lenS is the cut point. With an overlap of 3 where only the forward
        // offset agrees, lenS is 3 and lenB shrinks by 3.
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
        // Each difference byte is the new byte minus the old one, wrapped to eight bits.
        for (std::size_t i = 0; i < lenF; ++i)
            difference.push_back(static_cast<char>(now[lastScan + i] - old[lastPos + i]));
        const std::size_t copy = (scan - lenB) - (lastScan + lenF);
        extra.append(reinterpret_cast<const char*>(now + lastScan + lenF), copy);
        // Moves old from the end of this add region to the start of the next one.
        run(static_cast<std::int64_t>(lenF), static_cast<std::int64_t>(copy),
            static_cast<std::int64_t>(pos - lenB) - static_cast<std::int64_t>(lastPos + lenF));
        lastScan = scan - lenB;
        lastPos = pos - lenB;
        lastOffset = static_cast<std::int64_t>(pos) - static_cast<std::int64_t>(scan);
    }
    // Only the control and difference sizes are written, because extra runs to the end of the
    // patch.
    const std::string c = Compress(control), d = Compress(difference), e = Compress(extra);
    std::string patch(kSuffixMagic, sizeof kSuffixMagic);
    PutU64(patch, c.size());
    PutU64(patch, d.size());
    patch += c + d + e;
    std::string error;
    if (!platform::WriteFileAtomically(patchPath, patch, &error))
        throw VlError(error);
}

}  // namespace vellum::delta
