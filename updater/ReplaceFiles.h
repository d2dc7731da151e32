#pragma once
// Copy mode: every downloaded file replaces its destination, all or nothing.
#include <string>
#include <vector>

namespace vellum::updater {

struct FilePair {
    std::string source;
    std::string destination;
};

// Pairs from the installation lines after the first two: source, destination, source, ...
// An odd last source gets an empty destination; pairs that are empty on both sides are dropped.
// Paths may use "\" or "/" as separator.
std::vector<FilePair> PairsFromLines(const std::vector<std::string>& lines);

// First copies every source to a temporary file beside its destination (creating missing
// folders; the copy takes the permission bits of the file it replaces, or of the source for a
// new file), then renames each into place and deletes the sources. When a pair fails before the
// renames, the staged copies are removed, no destination and no source is touched, and false is
// returned with the reason in `error`. A crash at any moment leaves each destination either old
// or new, never torn.
bool ReplaceFiles(const std::vector<FilePair>& pairs, std::string& error);

}  // namespace vellum::updater
