#pragma once
// The settings store, in place of the Windows registry. Keys are registry paths such as
// "HKEY_LOCAL_MACHINE\SOFTWARE\Tamsquill\Vellum", values are texts under a value name. All of it
// lives in one INI-style file, ConfigDir() + "registry.ini", one section per key. Keys and value
// names match without regard to case, as in the registry. Leading, trailing and doubled "\" in a
// key do not count, and a key that does not start with its root ("HKEY_...") is below
// HKEY_LOCAL_MACHINE: "SOFTWARE\Tamsquill\Vellum\" is the key above.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace vellum::platform {

// The file of the settings store.
std::string SettingsFilePath();

// One part of a key as the settings store can keep it: "%", the key separators "\" and "/", the
// "]" that would end a section name and control characters become "%" and two hex digits, so that
// different names never share a key. A text without them is left as it is.
std::string SettingsKeyPart(std::string_view text);

// The value, or empty text when the file, the key or the value is missing.
std::string ReadSetting(std::string_view key, std::string_view name);

// Stores the value (line breaks included); the file is replaced atomically. A value is stored in
// quotes with each "\", CR and LF as two characters, and that stored form may take 2047
// characters (so 2045 characters of a value without them). Returns false and describes the
// failure in `error` (when given), storing nothing, when the value does not fit or the name is
// empty, begins with "[" or holds "=".
bool WriteSetting(std::string_view key, std::string_view name, std::string_view value,
                  std::string* error = nullptr);

// Several values of one key stored as WriteSetting stores one, with one replacement of the file:
// all of them or, when one does not fit, none. Values that are stored already as given leave
// the file untouched.
using SettingValue = std::pair<std::string_view, std::string_view>;  // name, value
bool WriteSettings(std::string_view key, std::initializer_list<SettingValue> values, std::string* error = nullptr);

}  // namespace vellum::platform
