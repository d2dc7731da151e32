#pragma once
// The manager's default texts of the agent's 35 messages: the shared defaults, but for the two
// texts the manager words its own way.
#include <array>
#include <string>

#include "model/DefaultMessages.h"

namespace vellum::manager {

const std::array<std::string, kMessageCount>& DefaultMessages();

}  // namespace vellum::manager
