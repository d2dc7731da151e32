// Patches and compressed files: what they make from real-looking pairs, and every way a patch
// from the network can be wrong ending in a clear error and no output file.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "delta/Patch.h"
#include "model/Errors.h"
#include "support/TempFolder.h"
#include "support/TextChecks.h"

namespace vellum::delta {
namespace {

using test::ErrorOf;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// Bytes that compress poorly, as machine code does, the same for the same seed.
std::string Noise(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// A new version of `old`: a few bytes changed here and there, a block inserted, one removed.
std::string NewVersionOf(std::string old)
{
    for (std::size_t i = 100; i < old.size(); i += 4099)
        old[i] = static_cast<char>(old[i] ^ 0x5A);
    old.insert(old.size() / 3, Noise(3000, 99));
    old.erase(old.size() / 2, 2000);
    return old;
}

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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        WriteFile(folder.file("old"), c.source);
        WriteFile(folder.file("new"), c.target);
        EXPECT_EQ(MakePatch(folder.file("old"), folder.file("new"), folder.file("patch")), kZstdPrefix);
        ApplyPatch(kZstdPrefix, folder.file("old"), folder.file("patch"), folder.file("out"), c.target.size());
        EXPECT_TRUE(ReadFile(folder.file("out")) == c.target);

        CompressFile(folder.file("new"), folder.file("new.zst"));
        DecompressFile(folder.file("new.zst"), folder.file("whole"), c.target.size());
        EXPECT_TRUE(ReadFile(folder.file("whole")) == c.target);
    }
    // What a patch is for: a new version costs a small part of the file, compressed or not.
    const TempFolder folder;
    WriteFile(folder.file("old"), old);
    WriteFile(folder.file("new"), NewVersionOf(old));
    MakePatch(folder.file("old"), folder.file("new"), folder.file("patch"));
    EXPECT_LT(std::filesystem::file_size(folder.file("patch")), 10'000u);
}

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
        WriteFile(folder.file("out"), "left from before");
        const std::string error = ErrorOf(
            [&] { ApplyPatch(c.method, folder.file(c.source), folder.file("given"), folder.file("out"), c.targetSize); });
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(folder.file("out")));
    }

    const std::string damaged = ErrorOf([&] { DecompressFile(folder.file("patch"), folder.file("out"), size); });
    EXPECT_NE(damaged.find("is damaged"), std::string::npos) << damaged;  // it needs its prefix
    EXPECT_FALSE(std::filesystem::exists(folder.file("out")));
}

}  // namespace
}  // namespace vellum::delta
