#include "updater/Plan.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

#include "platform/Folders.h"
#include "updater/Journal.h"
#include "updater/OwnFiles.h"

namespace vellum::updater {
namespace {

namespace fs = std::filesystem;

// The names under which a path can reach a file: with its folder resolved (the entry that a
// rename replaces) and, when it exists, with a final symbolic link resolved too.
std::vector<fs::path> NamesOf(const std::string& path)
{
    std::error_code ec;
    fs::path p(path);
    fs::path folder = fs::weakly_canonical(p.parent_path().empty() ? fs::path(".") : p.parent_path(), ec);
    std::vector<fs::path> names{folder / p.filename()};
    fs::path resolved = fs::weakly_canonical(p, ec);
    if (!ec && resolved != names[0])
        names.push_back(resolved);
    return names;
}

// The path itself, not what it points to (lstat).
bool IsSymbolicLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool Share(const std::vector<fs::path>& a, const std::vector<fs::path>& b)
{
    return std::any_of(a.begin(), a.end(),
                       [&](const fs::path& x) { return std::find(b.begin(), b.end(), x) != b.end(); });
}

}  // namespace

std::vector<FilePair> PairsFromLines(const std::vector<std::string>& lines)
{
    std::vector<FilePair> pairs;
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        FilePair p{platform::ToNativeSeparators(lines[i]),
                   i + 1 < lines.size() ? platform::ToNativeSeparators(lines[i + 1]) : std::string()};
        if (!p.source.empty() || !p.destination.empty())
            pairs.push_back(std::move(p));
    }
    return pairs;
}

bool LiesInside(const std::string& path, const std::string& folder)
{
    std::error_code ec;
    fs::path file = fs::canonical(path, ec);
    if (ec)
        return false;
    fs::path base = fs::canonical(folder, ec);
    if (ec)
        return false;
    auto [b, f] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    return b == base.end() && f != file.end();
}

std::string DownloadFolder(const std::string& infoPath)
{
    fs::path folder = fs::path(infoPath).parent_path();
    return platform::AddTrailingSeparator(folder.empty() ? "." : folder.string());
}

bool CheckCopyPlan(const std::vector<FilePair>& pairs, const std::string& infoPath, std::string& error)
{
    const std::string folder = DownloadFolder(infoPath);
    std::vector<std::vector<fs::path>> sources, destinations;
    for (const FilePair& pair : pairs) {
        if (pair.source.empty() || pair.destination.empty()) {
            error = pair.source.empty() ? "No source for \"" + pair.destination + "\""
                                        : "No destination for \"" + pair.source + "\"";
            return false;
        }
        std::error_code ec;
        if (!fs::exists(pair.source, ec)) {
            error = "Cannot open \"" + pair.source + "\": " + (ec ? ec.message() : "No such file or directory");
            return false;
        }
        if (!LiesInside(pair.source, folder)) {
            error = "\"" + pair.source + "\" is not a download in \"" + folder + "\"";
            return false;
        }
        if (IsSymbolicLink(pair.source) || IsSymbolicLink(pair.destination)) {
            error = "\"" + (IsSymbolicLink(pair.source) ? pair.source : pair.destination) +
                    "\" is a symbolic link: a link is neither installed nor followed";
            return false;
        }
        if (const std::string why = WhyNotOurs(pair.source); !why.empty()) {
            error = why + ": it is not installed";
            return false;
        }
        sources.push_back(NamesOf(pair.source));
        destinations.push_back(NamesOf(pair.destination));
    }
    const std::vector<fs::path> own = {NamesOf(infoPath)[0], NamesOf(JournalPath(infoPath))[0]};
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::string& dest = pairs[i].destination;
        if (Share(destinations[i], own) || Share(sources[i], own)) {
            error = "\"" + (Share(sources[i], own) ? pairs[i].source : dest) +
                    "\" is the installation's own information file";
            return false;
        }
        for (std::size_t j = 0; j < pairs.size(); ++j) {
            if (j == i)
                continue;
            if (Share(destinations[i], sources[j])) {
                error = "\"" + dest + "\" is the destination of one file and the source of another";
                return false;
            }
            if (j > i && Share(destinations[i], destinations[j])) {
                error = "\"" + dest + "\" is the destination of two files";
                return false;
            }
        }
    }
    return true;
}

}  // namespace vellum::updater
