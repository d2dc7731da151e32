#include "deploy/ProjectSigning.h"

#include <filesystem>

#include "model/Errors.h"
#include "platform/IniFile.h"

namespace vellum::deploy {
namespace {

constexpr const char* kSigningSection = "Signing";
constexpr const char* kOnKey = "On";
constexpr const char* kMediaExpiryKey = "MediaExpiry";
constexpr const char* kFoldersSection = "LocalFolders";

void Write(const std::string& projectFile, const char* section, const std::string& key, const std::string& value)
{
    std::string error;
    if (!platform::WriteIniValue(projectFile, section, key, value, &error))
        throw VlError("Unable to write to " + projectFile + (error.empty() ? "" : ": " + error));
}

}  // namespace

bool ReadSigningOn(const std::string& projectFile)
{
    return platform::ReadIniValue(projectFile, kSigningSection, kOnKey, "0") == "1";
}

void WriteSigningOn(const std::string& projectFile, bool on)
{
    Write(projectFile, kSigningSection, kOnKey, on ? "1" : "0");
}

bool ReadMediaExpiry(const std::string& projectFile)
{
    return platform::ReadIniValue(projectFile, kSigningSection, kMediaExpiryKey, "1") != "0";
}

void WriteMediaExpiry(const std::string& projectFile, bool on)
{
    // A project that never turned the check off keeps the lines it had.
    if (on && platform::ReadIniValue(projectFile, kSigningSection, kMediaExpiryKey).empty())
        return;
    Write(projectFile, kSigningSection, kMediaExpiryKey, on ? "1" : "0");
}

std::string ReadLocalFolder(const std::string& projectFile, const std::string& serverFile)
{
    return platform::ReadIniValue(projectFile, kFoldersSection, serverFile);
}

void WriteLocalFolder(const std::string& projectFile, const std::string& serverFile, const std::string& folder)
{
    Write(projectFile, kFoldersSection, serverFile, folder);
}

std::string KeyFileOf(const std::string& projectFile)
{
    return std::filesystem::path(projectFile).replace_extension(".key").string();
}

}  // namespace vellum::deploy
