/*
 * Saves a model root by serializing it to bytes and writing them atomically, turning a failed
 * write into a VlError.
 */
#include "platform/SaveModelFile.h"

#include "model/Errors.h"
#include "model/ObjectStream.h"
#include "platform/AtomicFile.h"

namespace vellum::platform {

void SaveModelFile(const std::filesystem::path& path, const TNamedComponent& root)
{
    const Bytes bytes = WriteObjectStream(root);
    // A view of the bytes as characters, as WriteFileAtomically takes text.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!WriteFileAtomically(path.string(), text))
        throw VlError(errors::CannotCreateFile(path.string()));
}

}  // namespace vellum::platform
