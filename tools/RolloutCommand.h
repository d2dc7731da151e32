#pragma once
// vlstream rollout: releasing an update in steps. Signs a release's signature file again with a
// new share of installations, or halts it, or lets it go on.
#include <string>
#include <vector>

#include "sign/Manifest.h"

namespace vellum::tools {

extern const char* const kRolloutUsage;

// Takes the arguments after "rollout", prints what the release is now offered to and returns the
// exit code; errors are thrown (VlError).
int Rollout(const std::vector<std::string>& args);

// One line on who a verified release is offered to: "Rollout: 10% of installations, halted: offered to no one".
std::string RolloutLine(const sign::Rollout& rollout);

}  // namespace vellum::tools
