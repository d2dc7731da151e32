#pragma once
// Copy mode's plan: the source/destination pairs of the installation information file, and the
// checks a plan must pass before any file is touched. The plan comes from a file that was built
// from a server's answer, so it is not trusted: the files it installs must be the downloads in
// the folder of the installation information file, and no pair may undo another.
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

// Whether the existing file `path` lies below `folder`, both with ".." and symbolic links resolved.
bool LiesInside(const std::string& path, const std::string& folder);

// The folder of the installation information file, where the engine puts the downloads.
std::string DownloadFolder(const std::string& infoPath);

// False, with the reason in `error`, when a pair lacks a side, a source is missing or lies
// outside DownloadFolder(infoPath), a destination is also the source of another pair, two pairs
// share a destination, a source or a destination is a symbolic link, a source is not the
// running user's alone (WhyNotOurs), or a source or a destination is the installation
// information file or its journal.
bool CheckCopyPlan(const std::vector<FilePair>& pairs, const std::string& infoPath, std::string& error);

}  // namespace vellum::updater
