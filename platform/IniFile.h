#pragma once
// Key-by-key access to INI texts (the project file): "[Section]" lines and "Key=Value" lines.
// Section and key names match without regard to case. Writing changes or adds one line and keeps
// every other line of the file as it was; the file is replaced whole and atomically.
#include <span>
#include <string>
#include <string_view>

namespace vellum::platform {

// The value of `key` in `section`, or `def` when the file, section or key is missing.
// At most 2047 characters are read; the value is trimmed (every leading and trailing character
// of code 32 or lower), then one pair of enclosing quotes ('...' or "...") is dropped.
// The first section and the first key of that name count.
std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view def = {});

// Sets `key` in `section` to `value`: an existing line is replaced in place, a new key goes after
// the last entry of its section, a new section is added at the end of the file. A missing file is
// created. New lines end like the file's lines ("\r\n" in a new file). A value that is already
// there as given leaves the file untouched (not rewritten).
// Returns false and describes the failure in `error` (when given): the file cannot be read or
// written, or a name or value cannot be stored as it would read back (an empty key, a key that
// begins with "[" or holds "=", a section with "]", a line break anywhere, a value longer than
// 2047 characters). The file is then unchanged.
bool WriteIniValue(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value, std::string* error = nullptr);

// Several keys of one section set as WriteIniValue sets one, in order, with one replacement of
// the file: all of them or, when one cannot be stored, none.
struct IniEntry {
    std::string_view key;
    std::string_view value;
};
bool WriteIniValues(const std::string& path, std::string_view section, std::span<const IniEntry> entries,
                    std::string* error = nullptr);

}  // namespace vellum::platform
