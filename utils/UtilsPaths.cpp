/*
 * Path text helpers, removal of an empty folder chain, and the mapping of target-directory tokens
 * onto the platform's special folders.
 */
#include "utils/UtilsPaths.h"

#include <unistd.h>

#include "platform/Environment.h"

namespace vellum {

using platform::SpecialFolder;
using platform::SpecialFolderPath;

std::string StripLeadingSlash(std::string_view path)
{
    if (!path.empty() && (path.front() == '\\' || path.front() == '/'))
        path.remove_prefix(1);
    return std::string(path);
}

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

void RemoveEmptyFoldersBelow(const std::string& top, const std::string& path)
{
    // Nothing is removed unless `top` ends in "/", is a strict prefix of `path`, and `path` holds
    // no "/..".
    if (top.empty() || top.back() != '/' || path.size() <= top.size() || path.compare(0, top.size(), top) != 0 ||
        path.find("/..") != std::string::npos)
        return;
    // rmdir removes a folder only when it is empty, which is the whole rule here.
    for (auto slash = path.rfind('/'); slash != std::string::npos && slash >= top.size(); slash = path.rfind('/', slash - 1)) {
        // The first folder that cannot be removed, whether it is not empty or any other error,
        // ends the walk, so everything above it stays.
        if (::rmdir(path.substr(0, slash).c_str()) != 0)
            return;
    }
}

std::string GetWindowsDir() { return SpecialFolderPath(SpecialFolder::Windows); }
std::string GetSystemDir() { return SpecialFolderPath(SpecialFolder::System); }
std::string GetTempDir() { return platform::GetTempDir(); }
std::string GetProgramFilesDir() { return SpecialFolderPath(SpecialFolder::ProgramFiles); }
std::string GetCommonAppDataDir() { return SpecialFolderPath(SpecialFolder::CommonAppData); }
std::string GetCommonDesktopDir() { return SpecialFolderPath(SpecialFolder::CommonDesktop); }

std::string ResolveTargetDir(TvlTargetDir dir)
{
    switch (dir) {
    case TvlTargetDir::tdApp: break;
    case TvlTargetDir::tdProgramFiles: return GetProgramFilesDir();
    case TvlTargetDir::tdWindows: return GetWindowsDir();
    case TvlTargetDir::tdSystem: return GetSystemDir();
    case TvlTargetDir::tdCommonAppData: return GetCommonAppDataDir();
    case TvlTargetDir::tdCommonDesktop: return GetCommonDesktopDir();
    case TvlTargetDir::tdCommonProgramFiles: return SpecialFolderPath(SpecialFolder::CommonProgramFiles);
    case TvlTargetDir::tdTempDir: return GetTempDir();
    case TvlTargetDir::tdSystemDrive: return SpecialFolderPath(SpecialFolder::SystemDrive);
    }
    // Reached for tdApp and for any value the switch does not name.
    return platform::AppDir();
}

}  // namespace vellum
