// The end of a run's temporary folder (TemporaryFolder.h). Apart from the choice of the folder,
// because it stands on the engine, which vl.exe itself does not load.
#include "TemporaryFolder.h"

#include "utils/Utils.h"

namespace vellum::agent {

void RemoveEmptyTemporaryFolders(const std::string& agentFolder)
{
    const std::string temp = GetTempDir();
    const std::string below = agentFolder + "Temp/";
    if (temp.compare(0, below.size(), below) != 0)
        return;
    // From the private folder up to, not including, the agent's folder, while each is empty.
    RemoveEmptyFoldersBelow(agentFolder, temp + "-");
}

}  // namespace vellum::agent
