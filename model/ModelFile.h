#pragma once
// Loading and saving the root objects of the model as files.
#include <filesystem>
#include <functional>

#include "model/Component.h"

namespace vellum {

// When a file exists at `path`: calls `reset`, then reads the file's object stream into `root`.
// A missing file changes nothing.
void LoadModelFile(const std::filesystem::path& path, TNamedComponent& root,
                   const std::function<void()>& reset);
// Writes `root` to a temporary file beside `path` and renames it over `path`, so that the previous
// file survives any failure; "Cannot create file %s" when the file cannot be written.
void SaveModelFile(const std::filesystem::path& path, const TNamedComponent& root);

}  // namespace vellum
