#include "TemporaryFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "AgentState.h"
#include "platform/Folders.h"
#include "platform/SafePath.h"

namespace vellum::agent {

void UseOwnTemporaryFolder(const std::string& agentFolder)
{
    // The updater starts vl.exe again with this environment: the folder is chosen once.
    const std::string key = FolderKey(agentFolder);
    const std::string name = "agent-" + key.substr(key.rfind('\\') + 1, 16);
    const char* current = std::getenv("TMPDIR");
    if (current && std::filesystem::path(current).filename() == name)
        return;
    const std::string shared = platform::GetTempDir();
    if (shared.empty())
        return;  // the engine finds no private folder either, and says so
    // Made relative to the private folder held open, and taken only when it is a folder of ours
    // (not a link put there in the meantime).
    std::string error;
    const platform::FileHandle held = platform::OpenFolder(shared, false, nullptr, error);
    if (!held.valid() || (::mkdirat(held.get(), name.c_str(), 0700) != 0 && errno != EEXIST))
        return;
    struct stat st {};
    if (::fstatat(held.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid() || ((st.st_mode & 077) != 0 && ::fchmodat(held.get(), name.c_str(), 0700, 0) != 0))
        return;
    ::setenv("TMPDIR", (shared + name).c_str(), 1);
}

}  // namespace vellum::agent
