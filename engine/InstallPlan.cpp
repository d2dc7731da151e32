#include "engine/InstallPlan.h"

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

std::string InstallInfoText(const std::string& versionNumber, const std::string& versionDate,
                            const std::vector<std::string>& paths)
{
    std::string text = versionNumber + "\r\n" + versionDate + "\r\n";
    for (const auto& path : paths)
        text += path + "\r\n";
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
