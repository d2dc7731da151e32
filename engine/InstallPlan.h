#pragma once
// The texts an installation is made of: the file names an update may use and the updater's
// arguments. The installation information file has its home in updater/InstallInfo.h.
#include <string>
#include <string_view>
#include <vector>

#include "model/Text.h"
#include "updater/InstallInfo.h"

namespace vellum {

// A relative path that stays below the folder it is put in: not absolute and no ".." part
// ("\" counts as a separator as well). Empty text is contained.
bool IsContainedPath(std::string_view path);

// True when `text` holds a control character (a code below 32, or 127). Such a character has
// no place in a file name or a version, and a line break would add lines of its own to the
// installation information file.
bool HasControlCharacter(std::string_view text);
// `text` with every control character written as "\xHH", so that it shows on one log line.
std::string ShowControlCharacters(std::string_view text);

// The updater's arguments: program, running executable, information file, mode, relaunch and wait
// switches, "+" and the relaunch parameters, "+" and the setup parameters.
std::vector<std::string> UpdaterArguments(const std::string& updaterPath, const std::string& exePath,
                                          const std::string& infoPath, const std::string& mode, bool launchApp,
                                          bool closeExe, const std::string& launchParams,
                                          const std::string& extractParams);

}  // namespace vellum
