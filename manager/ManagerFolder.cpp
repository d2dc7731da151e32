#include "manager/ManagerFolder.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace vellum::manager {
namespace {

std::filesystem::path FromEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path ExecutableFolder()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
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

}  // namespace

std::filesystem::path ManagerFolder()
{
    if (auto overridden = FromEnv("VELLUM_APP_DIR"); !overridden.empty())
        return overridden;
    auto exeFolder = ExecutableFolder();
    if (!exeFolder.empty() && ::access(exeFolder.c_str(), W_OK) == 0)
        return exeFolder;
    return DataFolder();
}

}  // namespace vellum::manager
