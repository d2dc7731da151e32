#include "platform/Settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <vector>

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

// "\SOFTWARE\X\" and "HKEY_LOCAL_MACHINE\SOFTWARE\X" name the same key: separators are trimmed
// and collapsed, and a key without its root is below HKEY_LOCAL_MACHINE.
std::string NormalizeKey(std::string_view key)
{
    std::string out;
    for (char c : key) {
        if (c == '/')
            c = '\\';
        if (c == '\\' && (out.empty() || out.back() == '\\'))
            continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    if (out.compare(0, 5, "HKEY_") != 0 && out.compare(0, 5, "hkey_") != 0)
        out = "HKEY_LOCAL_MACHINE\\" + out;
    return out;
}

}  // namespace

std::string SettingsFilePath() { return ConfigDir() + "registry.ini"; }

std::string SettingsKeyPart(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || c == '%' || c == '\\' || c == '/' || c == ']') {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string ReadSetting(std::string_view key, std::string_view name)
{
    return Decode(ReadIniValue(SettingsFilePath(), NormalizeKey(key), name));
}

bool WriteSetting(std::string_view key, std::string_view name, std::string_view value, std::string* error)
{
    return WriteSettings(key, {{name, value}}, error);
}

bool WriteSettings(std::string_view key, std::initializer_list<SettingValue> values, std::string* error)
{
    std::vector<std::string> encoded;
    encoded.reserve(values.size());
    std::vector<IniEntry> entries;
    for (const auto& [name, value] : values) {
        encoded.push_back(Encode(value));
        entries.push_back({name, encoded.back()});
    }
    CreateDirectoryPath(ConfigDir());
    // Two programs writing at once must not undo each other's value: one writer at a time.
    int lock = ::open((ConfigDir() + "registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    bool ok = WriteIniValues(SettingsFilePath(), NormalizeKey(key), entries, error);
    if (lock >= 0)
        ::close(lock);
    return ok;
}

}  // namespace vellum::platform
