/*
 * Checks and formats the texts an update installs from: whether a relative path stays inside its
 * folder, whether a text holds control characters, how to escape those for one log line, and the
 * updater's argument list. Each function works only on its arguments.
 */
#include "engine/InstallPlan.h"

#include <cstdio>

namespace vellum {

bool IsContainedPath(std::string_view path)
{
    if (!path.empty() && (path.front() == '/' || path.front() == '\\'))
        return false;
    std::size_t start = 0;
    // Using <= also visits the last part after the final separator; for "a/.." the parts are "a"
    // and "..", and an empty path gives one empty part.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool HasControlCharacter(std::string_view text)
{
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127)
            return true;
    }
    return false;
}

std::string ShowControlCharacters(std::string_view text)
{
    std::string shown;
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127) {
            char escaped[5];
            // Five bytes hold "\x", two hex digits and the terminator; code 10 becomes "\x0A".
            std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

std::vector<std::string> UpdaterArguments(const std::string& updaterPath, const std::string& exePath,
                                          const std::string& infoPath, const std::string& mode, bool launchApp,
                                          bool closeExe, const std::string& launchParams,
                                          const std::string& extractParams)
{
    // The "+" prefix keeps each parameter argument non-empty, so an empty parameter text still
    // arrives as "+".
    return {updaterPath, exePath, infoPath, mode, launchApp ? "1" : "0", closeExe ? "1" : "0",
            "+" + launchParams, "+" + extractParams};
}

}  // namespace vellum
