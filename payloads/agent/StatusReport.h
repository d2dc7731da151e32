#pragma once
// --status: the configuration the agent read and what it remembers.
#include <ostream>

namespace vellum {
class TvlClient;
}

namespace vellum::agent {

// The product, schedule, mode and entries of `client`; for each entry its last check, its
// installed version (the one an installed update made it, else the configuration's) and the
// moment a busy server may be asked again.
void PrintStatus(const TvlClient& client, std::ostream& out);

}  // namespace vellum::agent
