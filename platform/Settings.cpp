#include "platform/Settings.h"

#include "platform/Folders.h"
#include "platform/IniFile.h"

namespace vellum::platform {
namespace {

// Values are stored quoted, with "\", CR and LF escaped, so that any text comes back as it was.
std::string Encode(std::string_view value)
{
    std::string out = "\"";
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

std::string Decode(std::string_view stored)
{
    std::string out;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        char c = stored[i];
        if (c == '\\' && i + 1 < stored.size()) {
            char n = stored[++i];
            out += n == 'r' ? '\r' : n == 'n' ? '\n' : n;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string SettingsFilePath() { return ConfigDir() + "registry.ini"; }

std::string ReadSetting(std::string_view key, std::string_view name)
{
    return Decode(ReadIniValue(SettingsFilePath(), key, name));
}

bool WriteSetting(std::string_view key, std::string_view name, std::string_view value, std::string* error)
{
    CreateDirectoryPath(ConfigDir());
    return WriteIniValue(SettingsFilePath(), key, name, Encode(value), error);
}

}  // namespace vellum::platform
