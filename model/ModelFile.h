#pragma once
// Loading the root objects of the model from files. The model writes no file: it gives the bytes
// of an object stream (WriteObjectStream), and the platform layer saves them.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "model/Component.h"

namespace vellum {

// The largest model file read. A client configuration or a server information file holds a few
// kilobytes; this is the limit a downloaded server information file has too.
inline constexpr std::uint64_t kModelFileSizeLimit = 16 * 1024 * 1024;

// The whole content of the file at `path`. Only a regular file is read: a FIFO, a device or a
// folder is refused without waiting on it ("Cannot open file %s: it is not a regular file"), and
// so is a file larger than kModelFileSizeLimit, before any of it is read ("Cannot open file %s:
// it is larger than 16777216 bytes"); "Cannot open file %s" when the file cannot be opened or read.
std::string ReadModelFile(const std::filesystem::path& path);

// When a file exists at `path`: calls `reset`, then reads the file's object stream into `root`.
// A missing file changes nothing; anything else is read as ReadModelFile reads it.
void LoadModelFile(const std::filesystem::path& path, TNamedComponent& root,
                   const std::function<void()>& reset);

}  // namespace vellum
