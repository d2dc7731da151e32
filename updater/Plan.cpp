#include "updater/Plan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unordered_map>

#include "platform/Folders.h"
#include "updater/Journal.h"
#include "updater/OwnFiles.h"

namespace vellum::updater {
namespace {

namespace fs = std::filesystem;

// The names under which a path that is not a symbolic link can reach a file: with its folder
// resolved (the entry that a rename replaces) and, where its name is "." or "..", with that
// resolved too. Folders repeat from one pair to the next, so each is resolved once.
class Names {
public:
    std::vector<std::string> Of(const std::string& path)
    {
        fs::path p(path);
        const fs::path name = p.filename();
        std::vector<std::string> names{(Folder(p.parent_path().empty() ? fs::path(".") : p.parent_path()) / name)
                                           .string()};
        if (name.empty() || name == "." || name == "..") {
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

// Whether the resolved path `file` lies below the resolved folder `base`.
bool Below(const fs::path& file, const fs::path& base)
{
    if (base.empty())
        return false;
    auto [b, f] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    return b == base.end() && f != file.end();
}

// Whether the existing file `path`, with ".." and links resolved, lies below the resolved `base`.
bool LiesBelow(const std::string& path, const fs::path& base)
{
    std::error_code ec;
    const fs::path file = fs::canonical(path, ec);
    return !ec && Below(file, base);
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
        // One lstat of each side serves every check of the pair; a link takes the long way.
        struct stat source {}, destination {};
        const bool sourceSeen = ::lstat(pair.source.c_str(), &source) == 0;
        const bool sourceLink = sourceSeen && S_ISLNK(source.st_mode);
        if (!sourceSeen || (sourceLink && !fs::exists(pair.source, ec))) {
            error = "Cannot open \"" + pair.source + "\": " +
                    (sourceSeen ? (ec ? ec.message() : "No such file or directory") : std::strerror(errno));
            return false;
        }
        std::vector<std::string> sourceNames = sourceLink ? std::vector<std::string>() : names.Of(pair.source);
        if (sourceLink ? !LiesBelow(pair.source, base) : !Below(sourceNames.back(), base)) {
            error = "\"" + pair.source + "\" is not a download in \"" + folder + "\"";
            return false;
        }
        const bool destinationLink = ::lstat(pair.destination.c_str(), &destination) == 0 && S_ISLNK(destination.st_mode);
        if (sourceLink || destinationLink) {
            error = "\"" + (sourceLink ? pair.source : pair.destination) +
                    "\" is a symbolic link: a link is neither installed nor followed";
            return false;
        }
        if (const std::string why = WhyNotOurs(pair.source, source); !why.empty()) {
            error = why + ": it is not installed";
            return false;
        }
        sources.push_back(std::move(sourceNames));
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
