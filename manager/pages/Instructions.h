#pragma once
// The deployment instructions of the Finish page: which file goes where, as lines of text with
// some runs in bold. Built apart from any widget.
#include <functional>
#include <string>
#include <vector>

#include "manager/pages/ServerInfoFile.h"

namespace vellum {
class TInfoFiles;
class TvlServer;
}  // namespace vellum

namespace vellum::manager {

struct TextRun {
    std::string text;
    bool bold = false;

    bool operator==(const TextRun&) const = default;
};
using TextLine = std::vector<TextRun>;

// What the instructions say about the client side: the product fields and the wizard's launch
// option as the pages hold them, the output folder (without a trailing separator) and whether the
// updates are signed.
struct InstructionsClient {
    std::string title;
    std::string execName;
    bool launchApp = false;
    std::string outputFolder;
    bool signing = false;  // the project signs its updates: vl.pub is shipped with the product
    // The patch and compressed files the patch list of the entry named `entryName` names (none
    // when it has no list); throws VlError when the list cannot be read. Empty: none are listed.
    std::function<std::vector<std::string>(const std::string& entryName)> patchFiles{};
};

// Reads the server information file of the entry named `entryName` into `server`.
using ServerInfoReader = std::function<ServerInfoRead(const std::string& entryName, vellum::TvlServer& server)>;

// The instructions line by line. An entry without a server information file has no block of
// update files; one whose file could not be read has a line saying so, with the reason.
std::vector<TextLine> BuildInstructions(const InstructionsClient& client, const vellum::TInfoFiles& entries,
                                        const ServerInfoReader& read);

// The line's runs joined, bold or not.
std::string PlainText(const TextLine& line);

}  // namespace vellum::manager
