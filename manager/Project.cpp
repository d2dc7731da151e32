/*
 * Derives the output folder and the proposed project file name from a product's file name. It
 * moves the six project keys between a ProjectKeys value and an INI project file through the
 * platform INI helpers. It also writes the agent program, embedded as a payload, to disk and makes
 * it executable.
 */
#include "manager/Project.h"

#include <span>
#include <string_view>
#include <sys/stat.h>

#include "model/Errors.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Payloads.h"

namespace vellum::manager {

std::string StripExtension(const std::string& name)
{
    // rfind finds the last dot, so "app.tar.gz" gives "app.tar", and a name starting with its only
    // dot, such as ".profile", gives an empty string.
    auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string OutputFolder(const std::filesystem::path& managerFolder, const std::string& execName)
{
    std::string folder = managerFolder.string();
    // Trailing slashes are trimmed, but a lone "/" is kept, so the root joins as "/base" rather
    // than "//base".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string base = StripExtension(execName);
    // A name that is empty after stripping, such as "" or ".exe", yields the folder itself with
    // one trailing slash.
    if (base.empty())
        return folder == "/" ? folder : folder + "/";
    return folder == "/" ? folder + base : folder + "/" + base;
}

std::string ProposedProjectFile(const std::string& execName) { return StripExtension(execName) + ".dat"; }

void WriteProjectKeys(const std::string& projectFile, const ProjectKeys& keys)
{
    const struct {
        const char* section;
        const char* key;
        const std::string& value;
    } entries[] = {
        {"Product", "Title", keys.title},         {"Product", "Filename", keys.fileName},
        {"Product", "Version", keys.version},     {"Product", "Datestamp", keys.dateStamp},
        {"Directory", "Path", keys.path},         {"Directory", "ClientFile", keys.clientFile},
    };
    // Stops at the first key that cannot be written; keys written before it stay in the file.
    for (const auto& e : entries)
        if (!platform::WriteIniValue(projectFile, e.section, e.key, e.value))
            throw VlError("Unable to write to " + projectFile);
}

ProjectKeys ReadProjectKeys(const std::string& projectFile)
{
    auto read = [&](const char* section, const char* key) {
        return platform::ReadIniValue(projectFile, section, key);
    };
    // Braced initialisation runs the six reads left to right, in the order of ProjectKeys'
    // members.
    return {read("Product", "Title"),  read("Product", "Filename"),  read("Product", "Version"),
            read("Product", "Datestamp"), read("Directory", "Path"), read("Directory", "ClientFile")};
}

bool WriteAgent(const std::string& path)
{
    std::span<const unsigned char> agent = platform::FindPayload("VL", "EXE");
    if (agent.empty())
        return false;
    std::string_view bytes(reinterpret_cast<const char*>(agent.data()), agent.size());
    if (!platform::WriteFileAtomically(path, bytes, nullptr, 0755))
        return false;
    // A file that was there before keeps its permission bits; the agent must run for whoever
    // may read it.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        ::chmod(path.c_str(), (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2));
    return true;
}

}  // namespace vellum::manager
