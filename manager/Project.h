#pragma once
// The files of a project apart from the window: where the output goes, the project file's keys
// and the agent program written beside the client configuration.
#include <filesystem>
#include <string>

namespace vellum::manager {

// The project file's [Product] and [Directory] keys.
struct ProjectKeys {
    std::string title;
    std::string fileName;
    std::string version;
    std::string dateStamp;
    std::string path;
    std::string clientFile;
};

// `name` without its extension (everything from its last dot on); a name without a dot whole.
std::string StripExtension(const std::string& name);

// The folder the output of product `execName` goes to: the manager's folder followed by the name
// without its extension. An empty name gives the manager's folder itself, written with a
// trailing separator; otherwise the result has none.
std::string OutputFolder(const std::filesystem::path& managerFolder, const std::string& execName);

// The file name the save dialog proposes: `execName` with its extension replaced by ".dat".
std::string ProposedProjectFile(const std::string& execName);

// Writes the six keys in order, each in place, other lines of the file kept. Throws VlError
// "Unable to write to <path>" when the file cannot be written.
void WriteProjectKeys(const std::string& projectFile, const ProjectKeys& keys);
ProjectKeys ReadProjectKeys(const std::string& projectFile);

// Writes the embedded agent program as `path`, executable. False when there is no agent or the
// file cannot be written; an existing file is then left as it was.
bool WriteAgent(const std::string& path);

}  // namespace vellum::manager
