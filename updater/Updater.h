#pragma once
// One run of the updater: optional wait, the install step, the completion marker, the relaunch.
#include <string>
#include <vector>

#include "platform/Prompter.h"
#include "updater/Arguments.h"
#include "updater/WaitForFile.h"

namespace vellum::updater {

// The box shown when the updater is started without arguments.
inline constexpr const char* kAboutTitle = "Updater v1.01";
std::string AboutText();

// Runs one installation; problems go to the user through `prompter` (titled "Error").
// Returns 0 when the install step succeeded, 1 otherwise:
//  - installation information file unreadable: nothing done, no relaunch;
//  - wait given up (see WaitLimits): nothing touched, no marker, no relaunch;
//  - setup program failed (exit code not 0, or could not start) or copy failed: no marker,
//    the relaunch still happens when asked for.
int Run(const Arguments& args, platform::Prompter& prompter, const WaitLimits& limits = {});

}  // namespace vellum::updater
