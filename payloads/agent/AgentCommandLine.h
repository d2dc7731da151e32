#pragma once
// The agent's command line: what the user (or the updater) asked for.
#include <string>
#include <vector>

namespace vellum::agent {

enum class Command {
    Run,      // no argument: the schedule decides, an update is installed, the product started
    Check,    // --check: check now whatever the schedule
    Status,   // --status: the configuration and the remembered state
    Version,  // --version
    Help,     // --help, -h
    Updated,    // --updated: started again by the updater after an installation; starts the product
    Installed,  // --installed: the same for a product that was not running; does not start it
    Channel,    // --channel NAME: the release channel the product follows from now on
};

struct ParsedCommand {
    Command command = Command::Run;
    std::string channel;  // of --channel
    std::string error;  // not empty: the arguments were not understood (the command is Help)
};

// `args` are the arguments after the program's own path. At most one option is taken.
ParsedCommand ParseCommandLine(const std::vector<std::string>& args);

// The text of --help.
std::string HelpText();

}  // namespace vellum::agent
