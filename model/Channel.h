#pragma once
// Release channels: an entry follows one channel ("stable" unless it names another), and each
// channel has its own server information file beside the stable one: myapp_01.inf for stable,
// myapp_01-beta.inf for "beta". The signed manifest names its channel too, so a file served under
// another channel's name is refused by the engine.
#include <string>
#include <string_view>

namespace vellum {

inline constexpr std::string_view kStableChannel = "stable";
// A channel's name is at most this long.
inline constexpr std::size_t kMaxChannelNameLength = 32;

// True for a name of 1 to kMaxChannelNameLength letters (a-z, A-Z), digits, '-' and '_'.
bool IsChannelName(std::string_view name);

// The server information file of `channel` for the stable one `serverFile`: the channel's name
// joined with '-' before the last extension ("myapp_01.inf", "beta" -> "myapp_01-beta.inf"; a
// name without an extension gets it at the end). The stable channel (or an empty name) keeps
// `serverFile` as it is.
std::string ChannelServerFile(std::string_view serverFile, std::string_view channel);

}  // namespace vellum
