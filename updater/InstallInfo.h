#pragma once
// The installation information file, the hand-over from the engine to the updater. The engine
// writes it (`<server information file>.vli` in the private temporary folder): CR LF ended lines;
// lines 1 and 2 hold the new version number and date; then either source/destination pairs (copy
// mode) or the setup program's path (setup mode), followed by the pairs to put in place after it.
// The updater appends "Completed" when its step succeeded; the host reads the file back at its
// next start. Both read lines ended by LF alone too.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::updater {

// The line that marks an installation done.
inline constexpr std::string_view kCompletedLine = "Completed";

// `urlFile` with the extension after its last "." replaced by ".vli" (appended when it has none).
std::string InstallInfoFileName(std::string_view urlFile);

// The file's content: version number, version date, then `paths`. Nothing when a field holds a
// line break (CR or LF), which would split it into lines the updater obeys.
std::optional<std::string> InstallInfoText(const std::string& versionNumber, const std::string& versionDate,
                                           const std::vector<std::string>& paths);

struct InstallInfo {
    std::string versionNumber;
    std::string versionDate;
    std::vector<std::string> lines;  // the lines after the first two, without their line ends
};

// Reads the file at `path`. False (and `error`) when it cannot be read.
bool ReadInstallInfo(const std::string& path, InstallInfo& info, std::string& error);

// The lines after the first two, without their line ends. False (and `error`) when the file
// cannot be read.
bool ReadInstallLines(const std::string& path, std::vector<std::string>& lines, std::string& error);

// Whether one of those lines is "Completed": the installation was done already.
bool HasCompleted(const std::vector<std::string>& lines);

// Appends the line "Completed", starting a new line first when the file does not end with one.
bool AppendCompleted(const std::string& path, std::string& error);

}  // namespace vellum::updater
