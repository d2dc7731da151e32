#include "manager/ManagerFolder.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/Folders.h"
#include "platform/SafePath.h"

namespace vellum::manager {
namespace {

std::filesystem::path FromEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path ExecutableFolder()
{
    const std::string exe = platform::ExecutablePath();
    return exe.empty() ? std::filesystem::path() : std::filesystem::path(exe).parent_path();
}

std::filesystem::path DataFolder()
{
    auto base = FromEnv("XDG_DATA_HOME");
    if (base.empty()) {
        auto home = FromEnv("HOME");
        base = home.empty() ? std::filesystem::temp_directory_path() : home / ".local" / "share";
    }
    auto folder = base / "vellum";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

bool IsBelowSystemFolder(const std::filesystem::path& folder)
{
    const std::string text = folder.lexically_normal().string() + "/";
    for (const char* system : {"/usr/", "/opt/", "/bin/", "/sbin/", "/lib/", "/lib64/", "/snap/"}) {
        if (text.rfind(system, 0) == 0)
            return true;
    }
    return false;
}

}  // namespace

bool IsOwnProgramFolder(const std::filesystem::path& folder)
{
    const uid_t user = ::geteuid();
    if (user == 0 || folder.empty() || !folder.is_absolute() || IsBelowSystemFolder(folder))
        return false;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != user ||
        !platform::WhyOthersCanWrite(st).empty())
        return false;
    // The program itself, when it runs from this folder, is the user's too: a package could have
    // put it into a folder the user owns.
    const std::string program = platform::ExecutablePath();
    std::error_code ec;
    if (!program.empty() && std::filesystem::equivalent(std::filesystem::path(program).parent_path(), folder, ec)) {
        struct stat file {};
        if (::stat(program.c_str(), &file) != 0 || file.st_uid != user)
            return false;
    }
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::filesystem::path ManagerFolder()
{
    if (auto overridden = FromEnv("VELLUM_APP_DIR"); !overridden.empty())
        return overridden;
    auto exeFolder = ExecutableFolder();
    if (!exeFolder.empty() && IsOwnProgramFolder(exeFolder))
        return exeFolder;
    return DataFolder();
}

}  // namespace vellum::manager
