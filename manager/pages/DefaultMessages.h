#pragma once
// The manager's default texts of the agent's 35 messages.
#include <array>
#include <string>

namespace vellum::manager {

constexpr int kMessageCount = 35;

const std::array<std::string, kMessageCount>& DefaultMessages();

}  // namespace vellum::manager
