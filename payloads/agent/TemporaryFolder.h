#pragma once
// The temporary folder the agent's engine works in.
#include <string>

namespace vellum::agent {

// Each agent folder works in a temporary folder of its own below the private one, so that two
// products whose entries have the same file name never read each other's installation. Sets
// TMPDIR for this process and the programs it starts (the updater, and vl.exe started again).
void UseOwnTemporaryFolder(const std::string& agentFolder);

// When no other place would do and the temporary folder lies below the agent's folder ("Temp/"),
// the folders of that chain that are empty at the end of a run go, so that the product's folder
// keeps no empty "Temp/".
void RemoveEmptyTemporaryFolders(const std::string& agentFolder);

}  // namespace vellum::agent
