#pragma once
// The texts an installation is made of: protocols as server information files hold them, the
// file names an update may use, the installation information file and the updater's arguments.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Text.h"

namespace vellum {

// The protocol as a URL prefix: the manager writes "http:", "https:", "ftp:", "file:"; the
// engine expects "http://" and so on. Forms that already have the slashes stay as they are.
std::string NormalizeProtocol(std::string_view protocol);
// "file:" and "file://": the update's files are copied from a folder, not downloaded.
bool IsFileProtocol(std::string_view protocol);

// A relative path that stays below the folder it is put in: not absolute and no ".." part
// ("\" counts as a separator as well). Empty text is contained.
bool IsContainedPath(std::string_view path);

// True when `text` holds a control character (a code below 32, or 127). Such a character has
// no place in a file name or a version, and a line break would add lines of its own to the
// installation information file.
bool HasControlCharacter(std::string_view text);
// `text` with every control character written as "\xHH", so that it shows on one log line.
std::string ShowControlCharacters(std::string_view text);

// `urlFile` with the extension after its last "." replaced by ".vli" (appended when it has none).
std::string InstallInfoFileName(std::string_view urlFile);

// The installation information file: version number, version date, then the pairs (self
// upgrade) or the setup program's path (external setup); lines end with CR LF. Nothing when a
// field holds a line break (CR or LF), which would split it into lines the updater obeys.
std::optional<std::string> InstallInfoText(const std::string& versionNumber, const std::string& versionDate,
                                           const std::vector<std::string>& paths);

// The updater's arguments: program, running executable, information file, mode, relaunch and wait
// switches, "+" and the relaunch parameters, "+" and the setup parameters.
std::vector<std::string> UpdaterArguments(const std::string& updaterPath, const std::string& exePath,
                                          const std::string& infoPath, const std::string& mode, bool launchApp,
                                          bool closeExe, const std::string& launchParams,
                                          const std::string& extractParams);

}  // namespace vellum
