// The agent's command line: each option, and what it does not take.
#include <gtest/gtest.h>

#include "AgentCommandLine.h"

namespace vellum::agent {
namespace {

// Options are matched exactly and case-sensitively, a line names at most one command, a value is
// never joined to its option with '=', and --channel takes exactly one value after it and nothing
// more.
TEST(AgentCommandLine, OptionsAndMistakes)
{
    // Every case with an error expects the command to fall back to Command::Help.
    struct Case {
        std::vector<std::string> args;
        Command command;
        bool error;
    } cases[] = {
        {{}, Command::Run, false},
        {{"--check"}, Command::Check, false},
        {{"--status"}, Command::Status, false},
        {{"--version"}, Command::Version, false},
        {{"--help"}, Command::Help, false},
        {{"-h"}, Command::Help, false},
        {{"--updated"}, Command::Updated, false},
        {{"--installed"}, Command::Installed, false},
        {{"--Check"}, Command::Help, true},
        {{"check"}, Command::Help, true},
        {{""}, Command::Help, true},
        {{"--check", "--status"}, Command::Help, true},
        {{"--check=now"}, Command::Help, true},
        {{"--channel", "beta"}, Command::Channel, false},
        {{"--channel"}, Command::Help, true},
        {{"--channel", "beta", "--check"}, Command::Help, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ParsedCommand parsed = ParseCommandLine(c.args);
        EXPECT_EQ(parsed.command, c.command);
        EXPECT_EQ(!parsed.error.empty(), c.error);
        // The channel is expected only for Command::Channel, as the argument after --channel;
        // every other result, including every refused line, leaves it empty.
        EXPECT_EQ(parsed.channel, c.command == Command::Channel ? c.args[1] : "");
    }
}

TEST(AgentCommandLine, HelpNamesEveryOption)
{
    // The last needle is no option but a phrase the help is expected to contain.
    for (const char* option : {"--check", "--channel", "--status", "--version", "--help", "no newer version"})
        EXPECT_NE(HelpText().find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace vellum::agent
