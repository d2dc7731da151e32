/*
 * Reads and writes the release channel kept beside the product. ReadChannel treats a missing file
 * as the stable channel and accepts only a small regular file whose text, less one trailing line
 * feed, passes IsChannelName. KeepChannel checks the name first, then either removes the file
 * (stable) or replaces it atomically.
 */
#include "AgentChannel.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "model/Channel.h"
#include "platform/AtomicFile.h"

namespace vellum::agent {
namespace {

// A channel file is one short line; a larger file is not read.
constexpr std::uintmax_t kLargestChannelFile = 64;

}  // namespace

bool ReadChannel(const std::string& folder, std::string& channel, std::string& error)
{
    const std::string path = folder + kChannelFileName;
    std::error_code ec;
    // symlink_status does not follow links, so a link at the path has type symlink and is refused
    // below as not a channel file.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
        channel = std::string(kStableChannel);
        return true;
    }
    std::string text;
    if (status.type() != std::filesystem::file_type::regular ||
        std::filesystem::file_size(path, ec) > kLargestChannelFile || ec || !platform::ReadWholeFile(path, text)) {
        error = path + " is not a channel file";
        return false;
    }
    // Only one line feed is dropped: for "beta\n\n" a "\n" stays, and the name check decides.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (!IsChannelName(text)) {
        error = path + " does not hold a channel's name";
        return false;
    }
    channel = text;
    return true;
}

bool KeepChannel(const std::string& folder, const std::string& channel, std::string& error)
{
    if (!IsChannelName(channel)) {
        error = "\"" + channel + "\" is not a channel's name: letters, digits, '-' and '_', at most " +
                std::to_string(kMaxChannelNameLength) + " characters";
        return false;
    }
    const std::string path = folder + kChannelFileName;
    // Stable is kept as no file at all, so ReadChannel's not_found case gives it back.
    if (channel == kStableChannel) {
        // ENOENT counts as success: with no file, stable is already in force.
        if (::unlink(path.c_str()) == 0 || errno == ENOENT)
            return true;
        error = "Cannot remove " + path + ": " + std::strerror(errno);
        return false;
    }
    // Replaced, never written through: a link at the path is replaced by the file.
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec) && ::unlink(path.c_str()) != 0) {
        error = "Cannot replace " + path + ": " + std::strerror(errno);
        return false;
    }
    return platform::WriteFileAtomically(path, channel + "\n", &error, 0644);
}

}  // namespace vellum::agent
