#pragma once
// The manager's own version, defined once by the build (the project's version in CMake), and
// where the manager looks for its own updates.
#include <string>

namespace vellum::manager {

// "1.01.00": the version this build calls its own.
std::string ManagerVersion();
// Its date stamp, "yyyy-mm-dd hh:nn:ss".
std::string ManagerVersionDate();
// "Version 1.01": the version as the About page shows it (the first two parts).
std::string ManagerVersionCaption();

// The address of the folder that holds the manager's own server information file, as the build
// set it (VELLUM_UPDATE_URL in CMake), e.g. "http://updates.example.com/vellum/".
std::string BuiltUpdateUrl();

}  // namespace vellum::manager
