#pragma once
// The updater acts on files it finds in the temporary folder: the installation information file,
// its journal and the downloads. Each decides what is written where, so each must be the running
// user's own, in a folder that no other user can write into or swap for another.
#include <string>
#include <sys/stat.h>

namespace vellum::updater {

// Empty when `path` is a regular file (not a link) of the running user that no one else may
// write; else why not, naming the file.
std::string WhyNotOurs(const std::string& path);
// The same for the file `st` that lstat gave for `path`.
std::string WhyNotOurs(const std::string& path, const struct stat& st);

// False, with the reason, when the folder of the installation information file is not the
// running user's private folder (another user may write into it, or rename it or a folder above
// it: see platform::WhyOthersCanRename), or when the information file or its journal (when there
// is one) is not ours (WhyNotOurs).
bool CheckInstallationFiles(const std::string& infoPath, std::string& error);

}  // namespace vellum::updater
