/*
 * Checks channel names and derives each channel's server file name from the stable one.
 */
#include "model/Channel.h"

namespace vellum {

bool IsChannelName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxChannelNameLength)
        return false;
    for (const char c : name) {
        // Only ASCII letters and digits count, so any other byte, such as those of UTF-8 text,
        // makes the name invalid.
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '-' && c != '_')
            return false;
    }
    return true;
}

std::string ChannelServerFile(std::string_view serverFile, std::string_view channel)
{
    if (channel.empty() || channel == kStableChannel)
        return std::string(serverFile);
    // The extension is the last '.' of the last path part (a folder's dot is not one).
    const std::size_t slash = serverFile.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    std::size_t dot = serverFile.rfind('.');
    // A dot at or before the start of the last path part is not an extension: 'cfg/.inf' with beta
    // gives 'cfg/.inf-beta'.
    if (dot == std::string_view::npos || dot <= nameStart)
        dot = serverFile.size();
    return std::string(serverFile.substr(0, dot)) + "-" + std::string(channel) + std::string(serverFile.substr(dot));
}

}  // namespace vellum
