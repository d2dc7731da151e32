#pragma once
// The publisher's history of releases, and the patches made from it. Each signed release of a
// server information file X.inf is recorded in the releases folder, one folder per version:
//
//   releases/app_01.inf/1.1/app.exe          the exact files of version 1.1, by FileName
//   releases/app_01.inf/1.2/app.exe          (sub\app.exe is releases/app_01.inf/1.2/sub/app.exe)
//
// (by default the folder "releases" beside the project file, shared with vlstream sign
// --releases). For every update file and each of the last N earlier versions whose copy of it
// differs, a patch is made (delta::MakePatch) and kept when it is smaller than 80 % of the
// compressed whole file; every whole file is also offered compressed when that makes it smaller.
// Both lie beside the update's files, in its update folder, under sign::PatchFileName and
// sign::CompressedFileName, and are listed in the signed X.inf.patches beside X.inf.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sign/Keys.h"

namespace vellum::deploy {

// Earlier versions patches are made from, unless the publisher says otherwise.
inline constexpr int kDefaultKeptReleases = 5;

// "/work/app.dat" -> "/work/releases"
std::string ReleasesFolderOf(const std::string& projectFile);

// What RecordRelease did.
struct RecordedRelease {
    std::string version;
    std::vector<std::string> earlier;  // the versions patches were made from, newest first
    std::size_t patches = 0;           // patch files kept
    std::size_t compressed = 0;        // compressed whole files
    std::vector<std::string> removed;  // versions removed from the releases folder
};

// Called right after X.inf.sig was written with `key` (its release key, or the single key): records
// the release's files (as signed; a file changed since is refused) in `releasesFolder`, replacing
// a folder of the same version all or nothing; makes the patches from the `keep` newest earlier
// versions and the compressed files into `updateFolder`; signs X.inf.patches (none when there is
// neither patch nor compressed file to list); then removes the
// versions below the `keep` earlier ones and every patch file in `updateFolder` the list no longer
// names. Any X.inf.patches of before is removed first, so that a failure (a VlError) leaves none:
// users' copies then fetch whole files.
RecordedRelease RecordRelease(const std::string& serverFile, const std::string& updateFolder,
                              const sign::PrivateKey& key, const std::string& releasesFolder,
                              int keep = kDefaultKeptReleases);

// Removes X.inf.patches beside `serverFile` unless it was signed with `key` for X.inf's current
// bytes: for a signing without a releases folder, which leaves no list that names other files.
void RemoveStalePatchList(const std::string& serverFile, const sign::PublicKey& key);

}  // namespace vellum::deploy
