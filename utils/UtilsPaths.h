#pragma once
// Path texts, folder chains, the environment and the folders a server file can be installed into.
// Every folder returned here ends with "/" unless it is empty.
#include <string>
#include <string_view>

#include "model/Enums.h"
#include "platform/Folders.h"

namespace vellum {

using platform::AddTrailingSeparator;  // "/" appended unless empty or already there
using platform::CreateDirectoryPath;   // creates every missing folder level; failures are ignored
using platform::ToNativeSeparators;    // every "\" and "/" becomes "/"

// `path` without its first character when that is "\" or "/" (one character only).
std::string StripLeadingSlash(std::string_view path);

// True for a path that starts at the root ("/..."). A destination that is not absolute is
// refused by the installer instead of being written relative to the current folder.
bool IsAbsolutePath(std::string_view path);

// Removes the folder `path` lies in and each folder above it while it is empty, up to but not
// including `top` (a folder path ending in "/"); nothing when `path` is not below `top`. A folder
// that holds anything stays.
void RemoveEmptyFoldersBelow(const std::string& top, const std::string& path);

std::string GetWindowsDir();        // /usr/
std::string GetSystemDir();         // /usr/lib/
std::string GetTempDir();           // the private temporary folder (platform::GetTempDir)
std::string GetProgramFilesDir();   // settings store ProgramFilesDir, else /opt/
std::string GetCommonAppDataDir();  // settings store Common AppData, else /var/lib/
std::string GetCommonDesktopDir();  // settings store Common Desktop, else /usr/share/applications/

// The folder a target-directory token stands for:
//   tdApp  the application folder          tdCommonAppData       GetCommonAppDataDir
//   tdProgramFiles  GetProgramFilesDir     tdCommonDesktop       GetCommonDesktopDir
//   tdWindows  GetWindowsDir               tdCommonProgramFiles  $CommonProgramFiles, else /usr/local/lib/
//   tdSystem   GetSystemDir                tdTempDir             GetTempDir
//   tdSystemDrive  $SystemDrive, else /    any other value       the application folder
// The result can still be empty or relative (a variable set to "C:"): check it with IsAbsolutePath.
std::string ResolveTargetDir(TvlTargetDir dir);

}  // namespace vellum
