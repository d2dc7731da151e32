#pragma once
// Saving a root object of the model (client configuration, server information) as a file: the
// model gives the bytes of its object stream, and they replace the file whole like every other
// file the system writes.
#include <filesystem>

#include "model/Component.h"

namespace vellum::platform {

// Writes `root`'s object stream as the new content of `path` (see WriteFileAtomically: a link is
// followed, an existing file keeps its permission bits, a new one gets 0644). Raises VlError
// "Cannot create file %s" when it cannot be written; the previous file is then untouched.
void SaveModelFile(const std::filesystem::path& path, const TNamedComponent& root);

}  // namespace vellum::platform
