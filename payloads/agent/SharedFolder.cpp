#include "SharedFolder.h"

#include <cerrno>
#include <sys/stat.h>

#include "platform/SafePath.h"

namespace vellum::agent {
namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The file at `path` and, for a link, what it leads to. A missing file passes: the folder's own
// check keeps others from putting one there.
std::string WhyOthersCanWriteFile(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    std::string why = platform::WhyOthersCanWrite(st);
    if (why.empty() && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) == 0)
        why = platform::WhyOthersCanWrite(st);
    return why.empty() ? why : Quoted(path) + " " + why;
}

}  // namespace

std::string WhyOthersCanChangeProduct(const std::string& folder)
{
    const std::string bare = folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
    std::string why = platform::WhyOthersCanRename(bare);
    if (!why.empty())
        return why;
    struct stat st {};
    if (::stat(bare.c_str(), &st) == 0 && !(why = platform::WhyOthersCanWrite(st)).empty())
        return Quoted(folder) + " " + why;
    // vl.channel chooses which server information file is read.
    for (const char* name : {"vl.exe", "vl.inf", "vl.pub", "vl.channel"}) {
        why = WhyOthersCanWriteFile(folder + name);
        if (!why.empty())
            return why;
    }
    return {};
}

std::string SharedFolderText(const std::string& why)
{
    return "No update is looked for: " + why +
           ". Another user could replace the product, its configuration or its key. The product's folder "
           "and vl.exe, vl.inf, vl.pub and vl.channel in it may be written only by their owner, who must be you or "
           "root.";
}

}  // namespace vellum::agent
