/*
 * Turns the arguments after the program's path into one command. --channel must come first and
 * take exactly one name, and every other option must stand alone. Anything not understood becomes
 * Help with an error text naming the offending argument.
 */
#include "AgentCommandLine.h"

#include <utility>

namespace vellum::agent {

ParsedCommand ParseCommandLine(const std::vector<std::string>& args)
{
    static const std::pair<const char*, Command> kOptions[] = {
        {"--check", Command::Check},     {"--status", Command::Status}, {"--version", Command::Version},
        {"--help", Command::Help},       {"-h", Command::Help},         {"--updated", Command::Updated},
        {"--installed", Command::Installed},
    };
    // No arguments give the default ParsedCommand, Command::Run.
    if (args.empty())
        return {};
    if (args[0] == "--channel") {
        if (args.size() != 2)
            return {Command::Help, {}, "--channel takes one name: --channel beta, or --channel stable to go back"};
        // The name is not validated here: {"--channel", "beta"} gives Channel with "beta", and
        // checking is left to whoever keeps it. {"--channel"} alone gives Help.
        return {Command::Channel, args[1], {}};
    }
    if (args.size() > 1)
        return {Command::Help, {}, "only one option is taken: " + args[1]};
    // Matching is exact and case-sensitive, so "--CHECK" falls through to the unknown-option
    // error; "-h" and "--help" both map to Help.
    for (const auto& [name, command] : kOptions) {
        if (args[0] == name)
            return {command, {}, {}};
    }
    return {Command::Help, {}, "unknown option: " + args[0]};
}

std::string HelpText()
{
    return "Usage: vl.exe [--check | --channel NAME | --status | --version | --help]\n"
           "Keeps the product in this folder up to date, as vl.inf beside this program says, and starts it.\n"
           "\n"
           "  (no option)  check when the schedule says so, install a newer version, start the product\n"
           "  --check      check now whatever the schedule; tells \"no newer version\" when there is none;\n"
           "               the product is not started\n"
           "  --channel NAME  follow the release channel NAME (beta, say) from the next check on;\n"
           "               --channel stable goes back: a scheduled check keeps a newer version of the other\n"
           "               channel until stable passes it, --check installs the newest stable release now\n"
           "  --status     print the configuration and the remembered state (last check, installed version)\n"
           "  --version    print the version of this program\n"
           "  --help       print this text\n"
           "\n"
           "Exit status: 0 when nothing failed, 1 when something failed, 2 for an unknown option.\n";
}

}  // namespace vellum::agent
