#pragma once
// The installation information file as the updater reads it: CR LF (or LF) ended lines; lines 1
// and 2 hold the new version number and date; then either source/destination pairs (copy mode)
// or the setup program's path (setup mode). "Completed" is appended when the step succeeded.
#include <string>
#include <vector>

namespace vellum::updater {

// The lines after the first two, without their line ends. False (and `error`) when the file
// cannot be read.
bool ReadInstallLines(const std::string& path, std::vector<std::string>& lines, std::string& error);

// Whether one of those lines is "Completed": the installation was done already.
bool HasCompleted(const std::vector<std::string>& lines);

// Appends the line "Completed", starting a new line first when the file does not end with one.
bool AppendCompleted(const std::string& path, std::string& error);

}  // namespace vellum::updater
