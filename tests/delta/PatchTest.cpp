// Patches and compressed files: what they make from real-looking pairs, and every way a patch
// from the network can be wrong ending in a clear error and no output file.
#include <gtest/gtest.h>

#include <filesystem>

#include <zstd.h>

#include "delta/Patch.h"
#include "model/Errors.h"
#include "support/Noise.h"
#include "support/TempFolder.h"
#include "support/TextChecks.h"

namespace vellum::delta {
namespace {

using test::ErrorOf;
using test::Noise;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// A new version of `old`: a few bytes changed here and there, a block inserted, one removed.
std::string NewVersionOf(std::string old)
{
    // Every 4099th byte from offset 100 on is changed; for 300,000 bytes that is 74 bytes, at 100,
    // 4199, and so on.
    for (std::size_t i = 100; i < old.size(); i += 4099)
        old[i] = static_cast<char>(old[i] ^ 0x5A);
    // 3000 new bytes go in at a third of the file. 2000 bytes are then taken out at the middle of
    // the longer string, so the target ends 1000 bytes longer than the source.
    old.insert(old.size() / 3, Noise(3000, 99));
    old.erase(old.size() / 2, 2000);
    return old;
}

// Code moved by a few bytes: every address in it changes by the same small amount, as in a new build
// of a program.
std::string Shifted(std::string old)
{
    // Every 16th byte is raised by 3, the same small change throughout, and 700 new bytes are
    // inserted at a quarter of the file.
    for (std::size_t i = 0; i + 4 < old.size(); i += 16)
        old[i] = static_cast<char>(old[i] + 3);
    old.insert(old.size() / 4, Noise(700, 98));
    return old;
}

// Both methods are run one by one wherever a test forces the method.
const std::string_view kMethods[] = {kZstdPrefix, kBsdiffZstd};

// For each pair and each method, `MakePatch` with a given method returns that method's name, and
// `ApplyPatch` rebuilds exactly the target of the given size. Compressing and decompressing the
// target alone must also give it back. The cases include empty files, identical files and single
// bytes.
TEST(Patch, MakesTheTargetFromTheSource)
{
    const std::string old = Noise(300'000, 1);
    const struct {
        const char* what;
        std::string source;
        std::string target;
    } cases[] = {
        {"a new version", old, NewVersionOf(old)},
        {"the same file", old, old},
        {"an empty source", "", old.substr(0, 5000)},
        {"an empty target", old, ""},
        {"an unrelated target", old, Noise(10'000, 2)},
        {"code moved", old, Shifted(old)},
        {"one byte each", "a", "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        WriteFile(folder.file("old"), c.source);
        WriteFile(folder.file("new"), c.target);
        for (const std::string_view method : kMethods) {
            SCOPED_TRACE(method);
            EXPECT_EQ(MakePatch(folder.file("old"), folder.file("new"), folder.file("patch"), method), method);
            ApplyPatch(method, folder.file("old"), folder.file("patch"), folder.file("out"), c.target.size());
            // Comparing with `==` inside EXPECT_TRUE reports a mismatch without printing both
            // files.
            EXPECT_TRUE(ReadFile(folder.file("out")) == c.target);
        }

        CompressFile(folder.file("new"), folder.file("new.zst"));
        DecompressFile(folder.file("new.zst"), folder.file("whole"), c.target.size());
        EXPECT_TRUE(ReadFile(folder.file("whole")) == c.target);
    }
}

// Without a method, `MakePatch` makes both patches, keeps the smaller and returns its name. Its
// size must equal the smaller of the two made one by one.
TEST(Patch, TheSmallerMethodIsChosen)
{
    // What a patch is for: a new version costs a small part of the file, compressed or not. Where
    // code moved, the suffix-sorting method is much the smaller; where nothing moved, both are small
    // and the smaller one is kept.
    const std::string old = Noise(300'000, 1);
    const struct {
        const char* what;
        std::string target;
        std::uint64_t atMost;
    } cases[] = {
        {"a new version", NewVersionOf(old), 10'000},
        {"code moved", Shifted(old), 20'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        WriteFile(folder.file("old"), old);
        WriteFile(folder.file("new"), c.target);
        std::uint64_t smallest = UINT64_MAX;
        for (const std::string_view method : kMethods) {
            MakePatch(folder.file("old"), folder.file("new"), folder.file("patch"), method);
            smallest = std::min<std::uint64_t>(smallest, std::filesystem::file_size(folder.file("patch")));
        }
        const std::string chosen = MakePatch(folder.file("old"), folder.file("new"), folder.file("patch"));
        EXPECT_EQ(std::filesystem::file_size(folder.file("patch")), smallest) << chosen;
        // The patch for a file of about 300 KB must stay within 10,000 bytes for the new version
        // (about 3%) and 20,000 for the moved code.
        EXPECT_LE(smallest, c.atMost);
        // The other method's output may not be left behind next to the kept patch.
        EXPECT_FALSE(std::filesystem::exists(folder.file("patch.suffix")));
        ApplyPatch(chosen, folder.file("old"), folder.file("patch"), folder.file("out"), c.target.size());
        EXPECT_TRUE(ReadFile(folder.file("out")) == c.target);
    }
    const TempFolder folder;
    WriteFile(folder.file("old"), old);
    WriteFile(folder.file("new"), Shifted(old));
    // Where code moved, the suffix-sorting method is the one kept.
    EXPECT_EQ(MakePatch(folder.file("old"), folder.file("new"), folder.file("patch")), kBsdiffZstd);
}

// Every way a patch can fail must end in an error naming the reason and no output file. The reason
// is matched as a part of the message.
TEST(Patch, RefusesWhatDoesNotMakeTheSignedFile)
{
    const TempFolder folder;
    const std::string old = Noise(100'000, 3);
    const std::string target = NewVersionOf(old);
    WriteFile(folder.file("old"), old);
    WriteFile(folder.file("new"), target);
    WriteFile(folder.file("other"), Noise(100'000, 4));
    MakePatch(folder.file("old"), folder.file("new"), folder.file("patch"));
    const std::string patch = ReadFile(folder.file("patch"));
    CompressFile(folder.file("new"), folder.file("new.zst"));
    std::string flipped = patch;
    // The lowest bit of the middle byte is flipped, so the frame still parses but its content
    // check fails.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 1);
    const std::size_t size = target.size();
    const struct {
        const char* what;
        std::string method;
        std::string patch;
        std::string source;
        std::size_t targetSize;
        std::string reason;
    } cases[] = {
        {"an unknown method", "bsdiff", patch, "old", size, "Unknown patch method \"bsdiff\""},
        {"a signed size one byte larger", "zstd-prefix", patch, "old", size + 1, "makes " + std::to_string(size)},
        {"a signed size one byte smaller", "zstd-prefix", patch, "old", size - 1, "makes more than"},
        {"a truncated patch", "zstd-prefix", patch.substr(0, patch.size() - 10), "old", size, "not a single zstd frame"},
        {"a patch with a byte changed", "zstd-prefix", flipped, "old", size, "is damaged"},
        {"bytes after the frame", "zstd-prefix", patch + "x", "old", size, "not a single zstd frame"},
        {"two frames", "zstd-prefix", patch + patch, "old", size, "not a single zstd frame"},
        {"an empty patch", "zstd-prefix", "", "old", size, "not a single zstd frame"},
        {"text instead of a patch", "zstd-prefix", "<html>not found</html>", "old", size, "not a single zstd frame"},
        {"another source", "zstd-prefix", patch, "other", size, "is damaged"},
        {"no source", "zstd-prefix", patch, "missing", size, "Cannot read"},
        // A compressed file decodes without its source: a patch taken for one cannot make the file
        // from the wrong bytes, and is refused by its size.
        {"a compressed file given as a patch to a size it does not make", "zstd-prefix",
         ReadFile(folder.file("new.zst")), "old", size + 5, "makes " + std::to_string(size)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(folder.file("given"), c.patch);
        // A stale `out` is written first, so each case shows that a failed apply removes the
        // output rather than leaving an old one in place.
        WriteFile(folder.file("out"), "left from before");
        const std::string error = ErrorOf(
            [&] { ApplyPatch(c.method, folder.file(c.source), folder.file("given"), folder.file("out"), c.targetSize); });
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(folder.file("out")));
    }

    // The zstd-prefix patch read as a plain compressed file, without its source, is refused as
    // damaged and leaves no output.
    const std::string damaged = ErrorOf([&] { DecompressFile(folder.file("patch"), folder.file("out"), size); });
    EXPECT_NE(damaged.find("is damaged"), std::string::npos) << damaged;  // it needs its prefix
    EXPECT_FALSE(std::filesystem::exists(folder.file("out")));
}

}  // namespace
}  // namespace vellum::delta

namespace vellum::delta {
namespace {

// The suffix-sorting method's patch made by hand: a header, and three zstd frames of the runs,
// the differences and the new bytes.
std::string Frame(const std::string& bytes)
{
    // `ZSTD_compressBound` sizes the buffer for the worst case, and the string is then cut to the
    // compressed size at level 1.
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    out.resize(ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 1));
    return out;
}
// The value is written as 8 bytes, lowest first: 258 becomes 02 01 00 00 00 00 00 00.
std::string U64(std::uint64_t v)
{
    std::string out;
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}
// A run adds `add` bytes of the source to the next difference bytes, copies `copy` new bytes, then
// moves the source position by `seek`. In the cases below, {10, 5, 0} with ten zero differences
// and "hello" makes the first 10 source bytes followed by "hello".
struct Run {
    std::int64_t add, copy, seek;
};
// The layout is the 8-byte tag, the control frame's size, the differences frame's size, then the
// three frames; the new-bytes frame takes the rest. Negative fields go in as their two's
// complement. `controlFrame` replaces the compressed runs with a given frame.
std::string RunsPatch(const std::vector<Run>& runs, const std::string& differences, const std::string& extra,
                      const std::string* controlFrame = nullptr)
{
    std::string control;
    for (const Run& r : runs)
        control += U64(static_cast<std::uint64_t>(r.add)) + U64(static_cast<std::uint64_t>(r.copy)) +
                   U64(static_cast<std::uint64_t>(r.seek));
    const std::string c = controlFrame ? *controlFrame : Frame(control), d = Frame(differences), e = Frame(extra);
    return "VLBSDIF1" + U64(c.size()) + U64(d.size()) + c + d + e;
}

TEST(Patch, ASuffixPatchIsHeldToTheSourceAndTheSignedSize)
{
    const TempFolder folder;
    const std::string old = Noise(1000, 5);
    WriteFile(folder.file("old"), old);
    const std::string zeros(10, '\0');
    // A frame that asks for a window of 1 GiB: a header of no content and one empty last block.
    const std::string hugeWindow("\x28\xB5\x2F\xFD\x00\xA0\x01\x00\x00", 9);
    // One run gives 10 + 5 = 15 bytes: the first 10 source bytes, each plus zero, and then
    // "hello".
    const std::string good = RunsPatch({{10, 5, 0}}, zeros, "hello");
    const struct {
        const char* what;
        std::string patch;
        std::uint64_t targetSize;
        // An add of 20 passes the signed 15 bytes, and -1 read as an unsigned size is 2^64-1. A
        // seek of 2000 from position 10 reaches 2010 in a source of 1000 bytes, and -20 reaches
        // -10. Asking 30 bytes from the 15-byte patch runs out of runs, and 3 differences cannot
        // cover an add of 10. Seven new bytes for a copy of 5, or an empty extra run, are left
        // over. A size field of 2^30 exceeds the patch, and cutting off the 8-byte tag leaves no
        // header.
        const char* reason;  // nullptr: makes old[0..10] + "hello"
    } cases[] = {
        {"a patch of one run", good, 15, nullptr},
        {"a run past the signed size", RunsPatch({{20, 0, 0}}, zeros + zeros, ""), 15, "makes more than 15 bytes"},
        {"a negative run", RunsPatch({{-1, 16, 0}}, "", "hello"), 15, "makes more than"},
        {"a run past the installed file", RunsPatch({{10, 0, 2000}, {5, 0, 0}}, std::string(15, '\0'), ""), 15,
         "reads outside the installed file"},
        {"a run before the installed file", RunsPatch({{10, 0, -20}, {5, 0, 0}}, std::string(15, '\0'), ""), 15,
         "reads outside the installed file"},
        {"too few runs", good, 30, "ends too early"},
        {"too few differences", RunsPatch({{10, 5, 0}}, std::string(3, '\0'), "hello"), 15, "ends too early"},
        {"new bytes left over", RunsPatch({{10, 5, 0}}, zeros, "hello!!"), 15, "does not end with the last run"},
        {"a run left over", RunsPatch({{10, 5, 0}, {0, 0, 0}}, zeros, "hello"), 15, "does not end with the last run"},
        {"frames larger than the patch", good.substr(0, 8) + U64(1u << 30) + good.substr(16), 15,
         "frames are larger than the patch"},
        {"no header", good.substr(8), 15, "no patch header"},
        {"a window larger than the decoder's", RunsPatch({}, zeros, "hello", &hugeWindow), 15, "is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(folder.file("patch"), c.patch);
        const std::string error = ErrorOf(
            [&] { ApplyPatch(kBsdiffZstd, folder.file("old"), folder.file("patch"), folder.file("out"), c.targetSize); });
        // `ErrorOf` returns "(no error)" when the call succeeds, and only then is the output
        // checked.
        if (!c.reason) {
            EXPECT_EQ(error, "(no error)");
            EXPECT_EQ(ReadFile(folder.file("out")), old.substr(0, 10) + "hello");
            continue;
        }
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(folder.file("out")));
    }
}

}  // namespace
}  // namespace vellum::delta
