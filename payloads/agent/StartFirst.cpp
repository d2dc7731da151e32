/*
 * Settles what the agent can decide before it loads anything else: it reads the configuration,
 * tells whether any entry's check is due, and looks for an updater's journal left in the temporary
 * folder. It also turns the process into the product or moves the rest of the run into the
 * background. The functions share no state; each one reads only the client configuration, the
 * named folder or the process's own streams. ExecProduct returns only when exec fails, and
 * GoOnInBackground ends the caller's process in the parent, so anything that must happen in that
 * process has to come first.
 */
#include "StartFirst.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

#include "AgentSchedule.h"
#include "ProductLaunch.h"
#include "model/Protocol.h"
#include "model/ThreadPriority.h"
#include "model/TvlClient.h"
#include "updater/InstallInfo.h"
#include "updater/InstallLock.h"

namespace vellum::agent {

std::string LoadConfiguration(const std::string& path, TvlClient& client)
{
    // With an error code, a missing path and an unreadable one both give false instead of
    // throwing, so both report that there is no configuration.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return "no client configuration at " + path;
    // Any failure to load surfaces as an exception and becomes text prefixed with the path, so the
    // caller only has to test for an empty result.
    try {
        client.LoadFromFile(path);
    } catch (const std::exception& e) {
        return path + ": " + e.what();
    }
    return {};
}

bool AnyCheckDue(const TvlClient& client, Moment now)
{
    // The entries' component takes the product's title whole as the name of its key.
    const std::string title = client.AppName.empty() ? client.AppFile : client.AppName;
    for (int i = 0; i < client.InfoFiles.Count(); ++i) {
        const TInfoFile& entry = client.InfoFiles.Item(i);
        // An unknown protocol ends the loop at once as due, even when other entries are not, so
        // that the run gets to report it.
        if (!ProtocolFromText(entry.URLPrefix))
            return true;
        const EntryState state = ReadEntryState(EntryStateKey(title, entry.FileName));
        // A wait the server asked for outranks the schedule: the entry is skipped even when its
        // time has come.
        if (RetryWaitHolds(state, now))
            continue;
        if (CheckIsDue(client.Schedule, TimeOfDayOf(client.CheckTime), client.CheckDay, state.lastCheck, now))
            return true;
    }
    // No entries, or none due, means nothing to check.
    return false;
}

bool ReplacementInterrupted(const TvlClient& client, const std::string& tempFolder)
{
    // The journal path is built by plain concatenation, so `tempFolder` must end with a separator;
    // empty means there is nowhere to look.
    if (tempFolder.empty())
        return false;
    for (int i = 0; i < client.InfoFiles.Count(); ++i) {
        // The updater's journal beside the installation information file ("<info>.journal").
        const std::string journal = tempFolder + updater::InstallInfoFileName(client.InfoFiles.Item(i).FileName) + ".journal";
        std::error_code ignored;
        // symlink_status does not follow links, so a dangling link counts as a journal; an error
        // that leaves the type unknown also counts, since only not_found says it is absent.
        if (std::filesystem::symlink_status(journal, ignored).type() != std::filesystem::file_type::not_found)
            return true;
    }
    return false;
}

bool ReplacementUnattended(const TvlClient& client, const std::string& tempFolder)
{
    if (tempFolder.empty())
        return false;
    for (int i = 0; i < client.InfoFiles.Count(); ++i) {
        const std::string journal = tempFolder + updater::InstallInfoFileName(client.InfoFiles.Item(i).FileName) + ".journal";
        std::error_code ignored;
        if (std::filesystem::symlink_status(journal, ignored).type() == std::filesystem::file_type::not_found)
            continue;
        // Taken for a moment only to see whether an updater holds it.
        updater::InstallLock lock;
        std::string error;
        // Only a lock that is busy means an updater is at the journal; getting the lock, or
        // failing for any other reason, counts as unattended.
        if (lock.Acquire(journal, {}, error) || !lock.Busy())
            return true;
    }
    return false;
}

std::string ExecProduct(const std::string& folder, const LaunchSettings& launch)
{
    // A plain name keeps the program inside `folder`.
    if (!IsPlainFileName(launch.appFile))
        return "the product's file \"" + launch.appFile + "\" is not a file name in the agent's folder";
    const auto words = SplitShellWords(launch.launchParams);
    if (!words)
        return "the launch parameters have a quote that is not closed: " + launch.launchParams;
    const std::string program = folder + launch.appFile;
    // execv takes non-const pointers but does not write through them; argv[0] is the full program
    // path, and `words` outlives the call.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& word : *words)
        argv.push_back(const_cast<char*>(word.c_str()));
    // execv needs a null-terminated argument list.
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    // Reached only when execv failed, so errno is still its error.
    return "cannot start \"" + program + "\": " + std::strerror(errno);
}

std::optional<int> BackgroundPriority(const TvlClient& client, int startPriority)
{
    const int nice = NiceValueOf(client.ThreadPriority);
    // A higher nice value is a lower priority: with startPriority 0 and a nice value of 10 the
    // result is 10; a nice value of 0 or -5 gives nothing.
    return nice > startPriority ? std::optional<int>(nice) : std::nullopt;
}

bool HasTerminal()
{
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::isatty(fd))
            return true;
    }
    return false;
}

void GoOnInBackground(int status)
{
    // When fork fails the run simply goes on in the foreground.
    const pid_t child = ::fork();
    if (child < 0)
        return;
    // _exit skips atexit handlers and stdio flushing, so output still buffered, which the child
    // also holds, is not written twice.
    if (child > 0)
        ::_exit(status);
    ::setsid();
    // The copies dup2 makes do not carry close-on-exec, so the standard streams stay on /dev/null
    // in programs started later; if open fails, the streams stay as they were.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ::dup2(null, fd);
        ::close(null);
    }
}

}  // namespace vellum::agent
