#pragma once
// Loading and saving the root objects of the model as files.
#include <filesystem>
#include <functional>
#include <string>

#include "model/Component.h"

namespace vellum {

// The whole content of the file at `path`. Only a regular file is read: a FIFO, a device or a
// folder is refused without waiting on it ("Cannot open file %s: it is not a regular file");
// "Cannot open file %s" when the file cannot be opened or read.
std::string ReadModelFile(const std::filesystem::path& path);

// When a file exists at `path`: calls `reset`, then reads the file's object stream into `root`.
// A missing file changes nothing; anything else is read as ReadModelFile reads it.
void LoadModelFile(const std::filesystem::path& path, TNamedComponent& root,
                   const std::function<void()>& reset);
// Writes `root` to a temporary file beside `path` and renames it over `path`, so that the previous
// file survives any failure; "Cannot create file %s" when the file cannot be written. A symbolic
// link at `path` is followed and its target replaced; an existing file keeps its permission bits,
// a new one gets 0644.
void SaveModelFile(const std::filesystem::path& path, const TNamedComponent& root);

}  // namespace vellum
