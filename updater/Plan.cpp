#include "updater/Plan.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unordered_map>

#include "platform/Folders.h"
#include "updater/Journal.h"
#include "updater/OwnFiles.h"

namespace vellum::updater {
namespace {

namespace fs = std::filesystem;

// The path itself, not what it points to (lstat).
bool IsSymbolicLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The names under which a path can reach a file: with its folder resolved (the entry that a
// rename replaces) and, when it exists, with a final symbolic link resolved too. Folders repeat
// from one pair to the next, so each is resolved once.
class Names {
public:
    std::vector<std::string> Of(const std::string& path)
    {
        fs::path p(path);
        const fs::path name = p.filename();
        std::vector<std::string> names{(Folder(p.parent_path().empty() ? fs::path(".") : p.parent_path()) / name)
                                           .string()};
        // Only a final link, ".", ".." or an empty name can lead elsewhere than the folder's entry.
        if (name.empty() || name == "." || name == ".." || IsSymbolicLink(path)) {
            std::error_code ec;
            const std::string resolved = fs::weakly_canonical(p, ec).string();
            if (!ec && resolved != names[0])
                names.push_back(resolved);
        }
        return names;
    }

private:
    const fs::path& Folder(const fs::path& folder)
    {
        auto found = resolved_.find(folder.string());
        if (found == resolved_.end()) {
            std::error_code ec;
            found = resolved_.emplace(folder.string(), fs::weakly_canonical(folder, ec)).first;
        }
        return found->second;
    }

    std::unordered_map<std::string, fs::path> resolved_;
};

// Whether the existing file `path`, with ".." and links resolved, lies below the resolved `base`.
bool LiesBelow(const std::string& path, const fs::path& base)
{
    std::error_code ec;
    const fs::path file = fs::canonical(path, ec);
    if (ec || base.empty())
        return false;
    auto [b, f] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    return b == base.end() && f != file.end();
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
    const fs::path base = fs::canonical(folder, ec);
    return LiesBelow(path, base);
}

std::string DownloadFolder(const std::string& infoPath)
{
    fs::path folder = fs::path(infoPath).parent_path();
    return platform::AddTrailingSeparator(folder.empty() ? "." : folder.string());
}

bool CheckCopyPlan(const std::vector<FilePair>& pairs, const std::string& infoPath, std::string& error)
{
    const std::string folder = DownloadFolder(infoPath);
    std::error_code ec;
    const fs::path base = fs::canonical(folder, ec);  // empty when it cannot be resolved: nothing lies below
    Names names;
    std::vector<std::vector<std::string>> sources, destinations;
    sources.reserve(pairs.size());
    destinations.reserve(pairs.size());
    for (const FilePair& pair : pairs) {
        if (pair.source.empty() || pair.destination.empty()) {
            error = pair.source.empty() ? "No source for \"" + pair.destination + "\""
                                        : "No destination for \"" + pair.source + "\"";
            return false;
        }
        if (!fs::exists(pair.source, ec)) {
            error = "Cannot open \"" + pair.source + "\": " + (ec ? ec.message() : "No such file or directory");
            return false;
        }
        if (!LiesBelow(pair.source, base)) {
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
        sources.push_back(names.Of(pair.source));
        destinations.push_back(names.Of(pair.destination));
    }

    // Every name of every pair once in a table (each lookup costs the same however many pairs
    // there are): the information file and its journal, then the sources, then the destinations.
    constexpr std::size_t kOwn = static_cast<std::size_t>(-1);
    struct Users {
        std::size_t source = 0, otherSource = 0, destination = 0;  // pair index + 1; 0 for none
    };
    std::unordered_map<std::string, Users> users;
    for (const std::string& own : {names.Of(infoPath)[0], names.Of(JournalPath(infoPath))[0]})
        users[own].source = users[own].destination = kOwn;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        for (const std::string& name : sources[i]) {
            Users& u = users[name];
            if (u.source == kOwn) {
                error = "\"" + pairs[i].source + "\" is the installation's own information file";
                return false;
            }
            if (u.source == 0)
                u.source = i + 1;
            else if (u.source != i + 1 && u.otherSource == 0)
                u.otherSource = i + 1;
        }
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::string& dest = pairs[i].destination;
        for (const std::string& name : destinations[i]) {
            Users& u = users[name];
            if (u.destination == kOwn) {
                error = "\"" + dest + "\" is the installation's own information file";
                return false;
            }
            if ((u.source != 0 && u.source != i + 1) || (u.otherSource != 0 && u.otherSource != i + 1)) {
                error = "\"" + dest + "\" is the destination of one file and the source of another";
                return false;
            }
            if (u.destination != 0 && u.destination != i + 1) {
                error = "\"" + dest + "\" is the destination of two files";
                return false;
            }
            u.destination = i + 1;
        }
    }
    return true;
}

}  // namespace vellum::updater
