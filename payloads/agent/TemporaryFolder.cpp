#include "TemporaryFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "AgentState.h"
#include "engine/Utils.h"

namespace vellum::agent {

void UseOwnTemporaryFolder(const std::string& agentFolder)
{
    // The updater starts vl.exe again with this environment: the folder is chosen once.
    const std::string key = FolderKey(agentFolder);
    const std::string name = "agent-" + key.substr(key.rfind('\\') + 1, 16);
    const char* current = std::getenv("TMPDIR");
    if (current && std::filesystem::path(current).filename() == name)
        return;
    const std::string shared = GetTempDir();
    if (shared.empty())
        return;  // the engine finds no private folder either, and says so
    const std::string own = shared + name;
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST)
        return;
    ::setenv("TMPDIR", own.c_str(), 1);
}

void RemoveEmptyTemporaryFolders(const std::string& agentFolder)
{
    const std::string temp = GetTempDir();
    const std::string below = agentFolder + "Temp/";
    if (temp.compare(0, below.size(), below) != 0)
        return;
    // From the private folder up to, not including, the agent's folder, while each is empty.
    RemoveEmptyFoldersBelow(agentFolder, temp + "-");
}

}  // namespace vellum::agent
