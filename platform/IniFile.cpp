#include "platform/IniFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <vector>

#include "model/Text.h"
#include "platform/AtomicFile.h"

namespace vellum::platform {
namespace {

constexpr std::size_t kMaxValue = 2047;

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// One line of the file without its line end, and what it is.
struct Line {
    std::string_view text;
    bool isSection = false;
    std::string_view name;   // section name, or key of an entry
    std::string_view value;  // raw value of an entry
    bool isEntry = false;
};

Line Classify(std::string_view text)
{
    Line line;
    line.text = text;
    std::string_view t = TrimView(text);
    if (!t.empty() && t.front() == '[') {
        std::size_t close = t.find(']');
        if (close != std::string_view::npos) {
            line.isSection = true;
            line.name = TrimView(t.substr(1, close - 1));
        }
        return line;
    }
    std::size_t eq = t.find('=');
    if (eq != std::string_view::npos) {
        line.isEntry = true;
        line.name = TrimView(t.substr(0, eq));
        line.value = t.substr(eq + 1);
    }
    return line;
}

// Splits a text into lines (without line ends); remembers the first line end used.
std::vector<std::string_view> SplitLines(std::string_view text, std::string& eol)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (eol.empty() && nl != std::string_view::npos)
            eol = (!line.empty() && line.back() == '\r') ? "\r\n" : "\n";
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

std::string CleanValue(std::string_view raw)
{
    std::string_view v = TrimView(raw.substr(0, kMaxValue));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

}  // namespace

std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view def)
{
    std::string text;
    if (!ReadWholeFile(path, text))
        return std::string(def);
    std::string eol;
    section = TrimView(section);
    key = TrimView(key);
    bool inSection = false, seenSection = false;
    for (std::string_view raw : SplitLines(text, eol)) {
        Line line = Classify(raw);
        if (line.isSection) {
            if (seenSection && inSection)
                break;  // only the first section of that name counts
            inSection = SameText(line.name, section);
            seenSection = seenSection || inSection;
        } else if (inSection && line.isEntry && SameText(line.name, key)) {
            return CleanValue(line.value);
        }
    }
    return std::string(def);
}

namespace {

// Why `key` = `value` in `section` cannot be stored so that it reads back as it was; null when it
// can. A key line that begins with "[" reads as a section heading (or as nothing), and a reader
// takes in only kMaxValue characters.
const char* Unstorable(std::string_view section, std::string_view key, std::string_view value)
{
    if (key.empty() || key.front() == '[' || key.find('=') != std::string_view::npos || HasLineBreak(key))
        return "invalid key name";
    if (section.find(']') != std::string_view::npos || HasLineBreak(section))
        return "invalid section name";
    if (HasLineBreak(value))
        return "a value cannot hold a line break";
    if (value.size() > kMaxValue)
        return "a value cannot be longer than 2047 characters";
    return nullptr;
}

// `text` with `key` in `section` set to `value` (both trimmed and checked already).
std::string WithValue(const std::string& text, std::string_view section, std::string_view key,
                      std::string_view value)
{
    std::string eol;
    std::vector<std::string_view> lines = SplitLines(text, eol);
    if (eol.empty())
        eol = "\r\n";
    std::string entry = std::string(key) + "=" + std::string(value);

    // Find the section, the key's line in it, and the line after which a new key goes.
    std::size_t sectionLine = lines.size(), keyLine = lines.size(), lastEntry = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Line line = Classify(lines[i]);
        if (line.isSection) {
            if (sectionLine != lines.size())
                break;
            if (SameText(line.name, section))
                sectionLine = lastEntry = i;
        } else if (sectionLine != lines.size()) {
            if (line.isEntry && SameText(line.name, key)) {
                keyLine = i;
                break;
            }
            if (!TrimView(lines[i]).empty())
                lastEntry = i;
        }
    }

    std::string out;
    out.reserve(text.size() + entry.size() + section.size() + 8);
    auto emit = [&](std::string_view s) {
        out.append(s);
        out.append(eol);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == keyLine) {
            emit(entry);
            continue;
        }
        emit(lines[i]);
        if (keyLine == lines.size() && i == lastEntry)
            emit(entry);
    }
    if (sectionLine == lines.size()) {
        emit("[" + std::string(section) + "]");
        emit(entry);
    }
    return out;
}

}  // namespace

bool WriteIniValue(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value, std::string* error)
{
    const IniEntry entry{key, value};
    return WriteIniValues(path, section, std::span<const IniEntry>(&entry, 1), error);
}

bool WriteIniValues(const std::string& path, std::string_view section, std::span<const IniEntry> entries,
                    std::string* error)
{
    section = TrimView(section);
    for (const IniEntry& entry : entries) {
        if (const char* why = Unstorable(section, TrimView(entry.key), entry.value)) {
            if (error)
                *error = std::string("Cannot write \"") + path + "\": " + why;
            return false;
        }
    }

    std::string text;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 || errno != ENOENT) {
        if (!ReadWholeFile(path, text, error))
            return false;
    }
    std::string out = text;
    for (const IniEntry& entry : entries)
        out = WithValue(out, section, TrimView(entry.key), entry.value);
    // Values written as they already stand change nothing: the file and its folder are not
    // rewritten and synced for them.
    if (out == text)
        return true;
    return WriteFileAtomically(path, out, error);
}

}  // namespace vellum::platform
