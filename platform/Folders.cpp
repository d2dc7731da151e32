#include "platform/Folders.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Environment.h"
#include "platform/SafePath.h"
#include "platform/Settings.h"

namespace vellum::platform {
namespace {

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A folder of ours that nobody else can write into: created 0700 when missing (its parent must
// exist); refused when it is a symbolic link, belongs to someone else or is open to others and
// cannot be closed, and when another user could rename it and put something else in its place
// (a parent they can write into without the sticky bit, or one of theirs, anywhere up to "/").
bool MakePrivateFolder(const std::string& folder)
{
    // Without its trailing "/", or lstat would follow a planted symbolic link.
    const std::string path = folder.substr(0, folder.size() - 1);
    if (!WhyOthersCanRename(FolderOf(path)).empty())
        return false;
    ::mkdir(path.c_str(), 0700);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

struct FolderSource {
    const char* key;       // settings store key, or nullptr
    const char* name;      // value name in the settings store
    const char* variable;  // environment variable, or nullptr
    const char* fallback;
};

FolderSource SourceOf(SpecialFolder folder)
{
    constexpr const char* kCurrentVersion = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion";
    constexpr const char* kShellFolders =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    switch (folder) {
    case SpecialFolder::ProgramFiles: return {kCurrentVersion, "ProgramFilesDir", nullptr, "/opt/"};
    case SpecialFolder::Windows: return {nullptr, nullptr, nullptr, "/usr/"};
    case SpecialFolder::System: return {nullptr, nullptr, nullptr, "/usr/lib/"};
    case SpecialFolder::CommonAppData: return {kShellFolders, "Common AppData", nullptr, "/var/lib/"};
    case SpecialFolder::CommonDesktop: return {kShellFolders, "Common Desktop", nullptr, "/usr/share/applications/"};
    case SpecialFolder::CommonProgramFiles: return {nullptr, nullptr, "CommonProgramFiles", "/usr/local/lib/"};
    case SpecialFolder::SystemDrive: return {nullptr, nullptr, "SystemDrive", "/"};
    }
    return {nullptr, nullptr, nullptr, "/"};
}

}  // namespace

std::string AddTrailingSeparator(std::string_view path)
{
    std::string out(path);
    if (!out.empty() && out.back() != kPathSeparator)
        out += kPathSeparator;
    return out;
}

std::string ToNativeSeparators(std::string_view path)
{
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = kPathSeparator;
    return out;
}

std::string ExecutablePath()
{
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string AppDir()
{
    std::string overridden = GetEnv("VELLUM_APP_DIR");
    if (!overridden.empty())
        return AddTrailingSeparator(overridden);
    return FolderOf(ExecutablePath());
}

std::string GetTempDir()
{
    // Every candidate must be an absolute path: an empty or relative one would mean the current
    // folder, wherever the program happens to be started.
    std::string parent = GetEnv("TMPDIR");
    if (parent.empty())
        parent = "/tmp";
    if (IsAbsolute(parent)) {
        std::string folder = AddTrailingSeparator(parent) + "vellum-" + std::to_string(::geteuid()) + "/";
        if (MakePrivateFolder(folder))
            return folder;
    }
    std::string app = AppDir();
    if (IsAbsolute(app)) {
        CreateDirectoryPath(app);
        if (MakePrivateFolder(app + "Temp/"))
            return app + "Temp/";
    }
    // The runtime folder exists only while the user is logged in, and is not ours to create.
    std::string runtime = GetEnv("XDG_RUNTIME_DIR");
    if (IsAbsolute(runtime) && MakePrivateFolder(AddTrailingSeparator(runtime) + "vellum/"))
        return AddTrailingSeparator(runtime) + "vellum/";
    std::string cache = GetEnv("XDG_CACHE_HOME");
    if (!IsAbsolute(cache) && IsAbsolute(GetEnv("HOME")))
        cache = AddTrailingSeparator(GetEnv("HOME")) + ".cache";
    if (IsAbsolute(cache)) {
        CreateDirectoryPath(cache);
        if (MakePrivateFolder(AddTrailingSeparator(cache) + "vellum/"))
            return AddTrailingSeparator(cache) + "vellum/";
    }
    return {};
}

std::string ConfigDir()
{
    std::string base = GetEnv("XDG_CONFIG_HOME");
    if (base.empty())
        base = AddTrailingSeparator(GetEnv("HOME")) + ".config";
    return AddTrailingSeparator(base) + "vellum/";
}

std::string SpecialFolderPath(SpecialFolder folder)
{
    FolderSource source = SourceOf(folder);
    std::string value;
    if (source.key)
        value = ReadSetting(source.key, source.name);
    if (value.empty() && source.variable)
        value = GetEnv(source.variable);
    if (value.empty())
        value = source.fallback;
    return AddTrailingSeparator(value);
}

void CreateDirectoryPath(std::string_view path)
{
    // Each prefix ending at a "/" (and the whole path) is made when it is not a folder yet; a
    // folder that is there already (the common case: every download of an update goes into one)
    // costs one look.
    std::string p(path);
    struct stat whole {};
    if (::stat(p.c_str(), &whole) == 0 && S_ISDIR(whole.st_mode))
        return;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] != '/' && i + 1 != p.size())
            continue;
        std::string prefix = p.substr(0, i + 1);
        struct stat st {};
        if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            ::mkdir(prefix.c_str(), 0777);
    }
}

}  // namespace vellum::platform
