#pragma once
// Paths and the folders the system uses. Every folder returned here ends with "/".
#include <string>
#include <string_view>

namespace vellum::platform {

inline constexpr char kPathSeparator = '/';

// `path` with "/" appended, unless it is empty or already ends with "/".
std::string AddTrailingSeparator(std::string_view path);
// `path` with every "\" and "/" turned into "/" (a publisher on Windows writes "sub\file.exe").
std::string ToNativeSeparators(std::string_view path);

// The full path of the running executable (from /proc/self/exe).
std::string ExecutablePath();
// The application folder: $VELLUM_APP_DIR when set, else the folder of the running executable.
std::string AppDir();

// The private temporary folder: $TMPDIR (or /tmp) + "vellum-<uid>/", created with mode 0700.
// When that folder is a symbolic link, is owned by another user, cannot be made private or could
// be renamed by another user (a folder on the way to it that someone else may write into without
// the sticky bit, or that belongs to someone other than the user or root: WhyOthersCanRename), the
// next of these that can be had is used: AppDir() + "Temp/", $XDG_RUNTIME_DIR + "/vellum/",
// $XDG_CACHE_HOME (or ~/.cache) + "/vellum/", each created 0700, ours and not a link. A variable
// that holds a relative path is passed over. Empty when none can be had; never a relative path.
std::string GetTempDir();

// The folder of the settings store: $XDG_CONFIG_HOME (or ~/.config) + "/vellum/".
std::string ConfigDir();

// The folders a server file can be installed into. Each is read from the settings store first
// (under the registry key and value name the Windows system keeps it in), then from the
// environment where Windows has a variable for it, and otherwise is a fixed Linux folder:
//   ProgramFiles        HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion, ProgramFilesDir; /opt/
//   Windows             /usr/
//   System              /usr/lib/
//   CommonAppData       ...\CurrentVersion\Explorer\Shell Folders, Common AppData;      /var/lib/
//   CommonDesktop       ...\CurrentVersion\Explorer\Shell Folders, Common Desktop;      /usr/share/applications/
//   CommonProgramFiles  $CommonProgramFiles;                                            /usr/local/lib/
//   SystemDrive         $SystemDrive;                                                   /
enum class SpecialFolder { ProgramFiles, Windows, System, CommonAppData, CommonDesktop, CommonProgramFiles, SystemDrive };
std::string SpecialFolderPath(SpecialFolder folder);

// Creates `path` and every missing folder above it; a failure is left to the next file operation.
void CreateDirectoryPath(std::string_view path);

}  // namespace vellum::platform
