/*
 * Implements the check-deployment command. It reads the project file into a TvlClient and a
 * DeploymentSetup, lets $VELLUM_CA_FILE replace the certificate file, and runs
 * deploy::CheckDeployment over the client's information files. RowPrinter is the observer: Planned
 * sizes the file column before any check, then RowDone prints each row as it finishes. The exit
 * code is 0 only when there was at least one row, every row was ok, and standard output took every
 * write.
 */
#include "tools/DeployCommand.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "deploy/DeploymentCheck.h"
#include "model/Errors.h"
#include "model/TvlClient.h"

namespace vellum::tools {

// Help text for the command, as the usage output shows it.
const char* const kDeployUsage = R"(
Deployment check:
  vlstream check-deployment PROJECT.dat

fetches every server information file of the project from the place the deployment instructions
name (with each entry's protocol, port and login), its signature when the project signs, and
every update file it lists, and compares each with your local copy: the output folder's files
and the local folder kept for each update. One line per file, printed as soon as that file is
checked: ok, missing, differs, or what went wrong. Exits 0 only when every line is ok.
$VELLUM_CA_FILE may name a PEM file of trusted certificates to use instead of the system's.
)";

namespace {

// Prints each row as soon as it is finished, in columns as wide as the planned rows need.
class RowPrinter : public deploy::DeploymentObserver {
public:
    // Runs before any row is done, so the file column is set once to the longest planned name (4
    // at least) and later rows line up.
    void Planned(const std::vector<deploy::DeploymentRow>& rows, std::uint64_t) override
    {
        for (const deploy::DeploymentRow& row : rows)
            fileWidth_ = std::max(fileWidth_, row.file.size());
    }
    void RowDone(std::size_t, const deploy::DeploymentRow& row) override
    {
        // A status that is a sentence (a transfer error) goes last, so the columns stay readable.
        const bool word = row.Ok() || row.status == deploy::kMissing || row.status == deploy::kDiffers;
        std::cout << Pad(word ? row.status : "error", 7) << Pad(row.file, fileWidth_) << row.location;
        if (!word)
            std::cout << "  " << row.status;
        if (!row.Details().empty())
            std::cout << "  (" << row.Details() << ")";
        std::cout << std::endl;
    }

private:
    static std::string Pad(const std::string& text, std::size_t width)
    {
        // Pads to `width` plus two spaces; longer text just gets two. Example: "ok" at width 7
        // gets 7 spaces, 9 characters in all.
        return text + std::string(width > text.size() ? width - text.size() + 2 : 2, ' ');
    }

    std::size_t fileWidth_ = 4;
};

}  // namespace

int CheckDeployment(const std::vector<std::string>& args)
{
    // Exactly one operand, which must not be empty or start with '-'.
    if (args.size() != 1 || args[0].empty() || args[0].starts_with('-'))
        throw VlError("usage: vlstream check-deployment PROJECT.dat");
    TvlClient client;
    deploy::DeploymentSetup setup = deploy::ReadDeploymentProject(args[0], client);
    // Applied after the project is read, so the variable wins over whatever the project set.
    if (const char* ca = std::getenv("VELLUM_CA_FILE"))
        setup.caFile = ca;
    RowPrinter printer;
    const std::vector<deploy::DeploymentRow> rows = deploy::CheckDeployment(client.InfoFiles, setup, printer);
    // No rows is not success: allOk is false then, and the message below says why.
    const bool allOk = !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const auto& row) { return row.Ok(); });
    if (rows.empty())
        std::cout << "The project lists no server information file.\n";
    std::cout.flush();
    // A failed write to standard output (a closed pipe, a full disk) also gives 1.
    return allOk && std::cout ? 0 : 1;
}

}  // namespace vellum::tools
