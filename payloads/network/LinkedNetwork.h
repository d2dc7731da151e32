#pragma once
// The network part with its libraries linked: what the module holds, and what tests use in place
// of the module.
#include "payloads/network/Network.h"

namespace vellum::network {

// Made once, lives as long as the process.
Network& LinkedNetwork();

// The manager's own update component (SelfUpdater.cpp).
std::unique_ptr<SelfUpdater> MakeLinkedSelfUpdater(platform::Prompter& prompter, QWidget* owner,
                                                   const SelfUpdateSetup& setup);

}  // namespace vellum::network
