// Feeds arbitrary bytes to the patch applier, as a patch of each method against a fixed source and
// as a compressed file, with the result's size taken from the input's first three bytes (up to 1 MiB). A rejection
// must be a VlError that leaves no output file; a success must leave a file of exactly that size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "delta/Patch.h"
#include "fuzz/PatchSource.h"
#include "model/Errors.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "vellum-patch-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path = pattern + "/";
        std::ofstream(path + "source", std::ios::binary) << vellum::fuzz::PatchSource();
    }
    ~Folder() { fs::remove_all(path); }
    std::string path;
};

void Check(std::uint64_t targetSize, const std::string& out, void (*apply)())
{
    try {
        apply();
    } catch (const vellum::VlError&) {
        if (fs::exists(out))
            std::abort();  // a refused patch leaves nothing behind
        return;
    }
    if (fs::file_size(out) != targetSize)
        std::abort();
}

const Folder& Files()
{
    static const Folder folder;
    return folder;
}

std::uint64_t targetSize = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::string& dir = Files().path;
    targetSize = data[0] | (std::uint64_t{data[1]} << 8) | (std::uint64_t{data[2]} & 0x0F) << 16;
    std::ofstream(dir + "patch", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 3), static_cast<std::streamsize>(size - 3));
    Check(targetSize, dir + "out", [] {
        const std::string& d = Files().path;
        vellum::delta::ApplyPatch(vellum::delta::kZstdPrefix, d + "source", d + "patch", d + "out", targetSize);
    });
    Check(targetSize, dir + "out", [] {
        const std::string& d = Files().path;
        vellum::delta::ApplyPatch(vellum::delta::kBsdiffZstd, d + "source", d + "patch", d + "out", targetSize);
    });
    Check(targetSize, dir + "out", [] {
        const std::string& d = Files().path;
        vellum::delta::DecompressFile(d + "patch", d + "out", targetSize);
    });
    return 0;
}
