#include "tools/DeployCommand.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "deploy/DeploymentCheck.h"
#include "model/Errors.h"
#include "model/TvlClient.h"

namespace vellum::tools {

const char* const kDeployUsage = R"(
Deployment check:
  vlstream check-deployment PROJECT.dat

fetches every server information file of the project from the place the deployment instructions
name (with each entry's protocol, port and login), its signature when the project signs, and
every update file it lists, and compares each with your local copy: the output folder's files
and the local folder kept for each update. One line per file: ok, missing, differs, or what went
wrong. Exits 0 only when every line is ok. $VELLUM_CA_FILE may name a PEM file of trusted
certificates to use instead of the system's.
)";

int CheckDeployment(const std::vector<std::string>& args)
{
    if (args.size() != 1 || args[0].empty() || args[0].starts_with('-'))
        throw VlError("usage: vlstream check-deployment PROJECT.dat");
    TvlClient client;
    deploy::DeploymentSetup setup = deploy::ReadDeploymentProject(args[0], client);
    if (const char* ca = std::getenv("VELLUM_CA_FILE"))
        setup.caFile = ca;
    const std::vector<deploy::DeploymentRow> rows = deploy::CheckDeployment(client.InfoFiles, setup);

    std::size_t fileWidth = 4;
    for (const auto& row : rows)
        fileWidth = std::max(fileWidth, row.file.size());
    auto pad = [](const std::string& text, std::size_t width) {
        return text + std::string(width > text.size() ? width - text.size() + 2 : 2, ' ');
    };
    bool allOk = !rows.empty();
    for (const auto& row : rows) {
        // A status that is a sentence (a transfer error) goes last, so the columns stay readable.
        const bool word = row.Ok() || row.status == deploy::kMissing || row.status == deploy::kDiffers;
        std::cout << pad(word ? row.status : "error", 7) << pad(row.file, fileWidth) << row.location;
        if (!word)
            std::cout << "  " << row.status;
        if (!row.detail.empty())
            std::cout << "  (" << row.detail << ")";
        std::cout << '\n';
        allOk = allOk && row.Ok();
    }
    if (rows.empty())
        std::cout << "The project lists no server information file.\n";
    std::cout.flush();
    return allOk && std::cout ? 0 : 1;
}

}  // namespace vellum::tools
