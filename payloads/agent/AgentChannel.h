#pragma once
// The release channel the product in the agent's folder follows, chosen by its user with
// `vl.exe --channel NAME` and kept in the file vl.channel beside vl.exe (the name and a line feed).
// No file: stable. Every entry reads its channel's server information file (model/Channel.h).
#include <string>

namespace vellum::agent {

inline constexpr const char* kChannelFileName = "vl.channel";

// The channel kept in `folder` (ending in "/"): "stable" when there is no file. False, with
// `error` set, when the file cannot be read or does not hold a channel's name.
bool ReadChannel(const std::string& folder, std::string& channel, std::string& error);

// Keeps `channel` in `folder`: the file is replaced all or nothing, or removed for "stable".
// False, with `error` set, for a name that is no channel's (letters, digits, '-' and '_', at most
// 32) or a file that cannot be written.
bool KeepChannel(const std::string& folder, const std::string& channel, std::string& error);

}  // namespace vellum::agent
