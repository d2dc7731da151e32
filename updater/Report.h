#pragma once
// What went wrong in an updater run, for the program it starts again: the updater has no log of
// its own and, without a display, nobody reads its messages. It writes them into a file beside
// the installation information file before the relaunch; the engine reads that file at its next
// start, puts it in its log and deletes it.
#include <optional>
#include <string>

namespace vellum::updater {

// "<info>.report".
std::string ReportPath(const std::string& infoPath);

// Writes `text` as the report of the run on `infoPath`, replacing an older one. Failures are
// ignored: the report is the last thing that can still go wrong.
void WriteReport(const std::string& infoPath, const std::string& text);

// The report on `infoPath`, when there is one (the first 64 KiB of it), deleted once read.
std::optional<std::string> TakeReport(const std::string& infoPath);

}  // namespace vellum::updater
