#include "engine/InstallPlan.h"

#include <cstdio>

namespace vellum {

std::string NormalizeProtocol(std::string_view protocol)
{
    std::string result(protocol);
    if (!result.empty() && result.back() == ':')
        result += "//";
    return result;
}

bool IsFileProtocol(std::string_view protocol) { return NormalizeProtocol(protocol) == "file://"; }

bool IsContainedPath(std::string_view path)
{
    if (!path.empty() && (path.front() == '/' || path.front() == '\\'))
        return false;
    std::size_t start = 0;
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

std::string InstallInfoFileName(std::string_view urlFile)
{
    const auto dot = urlFile.rfind('.');
    const auto slash = urlFile.find_last_of("/\\");
    const bool hasExtension = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
    return std::string(hasExtension ? urlFile.substr(0, dot) : urlFile) + ".vli";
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
            std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

std::optional<std::string> InstallInfoText(const std::string& versionNumber, const std::string& versionDate,
                                           const std::vector<std::string>& paths)
{
    std::vector<std::string> lines{versionNumber, versionDate};
    lines.insert(lines.end(), paths.begin(), paths.end());
    std::string text;
    for (const auto& line : lines) {
        if (line.find_first_of("\r\n") != std::string::npos)
            return std::nullopt;
        text += line + "\r\n";
    }
    return text;
}

std::vector<std::string> UpdaterArguments(const std::string& updaterPath, const std::string& exePath,
                                          const std::string& infoPath, const std::string& mode, bool launchApp,
                                          bool closeExe, const std::string& launchParams,
                                          const std::string& extractParams)
{
    return {updaterPath, exePath, infoPath, mode, launchApp ? "1" : "0", closeExe ? "1" : "0",
            "+" + launchParams, "+" + extractParams};
}

}  // namespace vellum
