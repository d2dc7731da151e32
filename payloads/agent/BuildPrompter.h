#pragma once
// The prompter a build of the agent's engine library answers its questions with, before the
// windows' message boxes or the console. The shipped library links BuildPrompter.cpp, which has
// none; a build of the agent made for tests links its own source instead (see CMakeLists.txt).
#include <memory>

#include "platform/Prompter.h"

namespace vellum::agent {

// nullptr: the run asks through its windows, or without them on the console.
std::unique_ptr<platform::Prompter> MakeBuildPrompter();

}  // namespace vellum::agent
