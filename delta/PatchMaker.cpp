// Making patches: the publisher's side only, so that programs that only apply patches (the agent)
// do not link the suffix sorting.
#include <filesystem>
#include <string>

#include "delta/MappedFile.h"
#include "delta/Patch.h"
#include "delta/SuffixPatch.h"
#include "delta/ZstdFrame.h"
#include "model/Errors.h"
#include "platform/AtomicFile.h"

namespace vellum::delta {

std::string MakePatch(const std::string& sourcePath, const std::string& targetPath, const std::string& patchPath,
                      std::string_view method)
{
    const MappedInput source(sourcePath);
    const MappedInput target(targetPath);
    if (method == kZstdPrefix) {
        CompressTo(target, &source, patchPath);
        return std::string(kZstdPrefix);
    }
    if (method == kBsdiffZstd) {
        MakeSuffixPatch(source, target, patchPath);
        return std::string(kBsdiffZstd);
    }
    if (!method.empty())
        throw VlError("Unknown patch method \"" + std::string(method) + "\"");
    // Both, and the smaller stays.
    CompressTo(target, &source, patchPath);
    // MakeSuffixPatch refuses a source of kSuffixSourceLimit or more, so such a source keeps the
    // zstd-prefix patch already written.
    if (source.size() >= kSuffixSourceLimit)
        return std::string(kZstdPrefix);
    // The second candidate is written beside the first, and the first stays at patchPath until the
    // second proves smaller.
    const std::string other = patchPath + ".suffix";
    try {
        MakeSuffixPatch(source, target, other);
        // Strictly smaller only: on a tie the zstd-prefix patch stays.
        if (std::filesystem::file_size(other) < std::filesystem::file_size(patchPath)) {
            std::filesystem::rename(other, patchPath);
            return std::string(kBsdiffZstd);
        }
    } catch (...) {
        platform::RemoveFileOrLink(other);
        throw;
    }
    platform::RemoveFileOrLink(other);
    return std::string(kZstdPrefix);
}

}  // namespace vellum::delta
