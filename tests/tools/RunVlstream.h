#pragma once
// Runs the vlstream program as a publisher runs it, its output caught in files of `folder`.
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/TempFolder.h"

namespace vellum::test {

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ShellQuoted(const std::string& arg)
{
    std::string quoted = "'";
    for (char c : arg) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// `input` names a file read as standard input (none: /dev/null).
inline Result Vlstream(const TempFolder& folder, const std::vector<std::string>& args, const std::string& input = "")
{
    // A run that hangs ends with exit code 124 after a while instead of stalling the suite.
    std::string command = "timeout 20 " + ShellQuoted(VLSTREAM_PATH);
    for (const std::string& arg : args)
        command += " " + ShellQuoted(arg);
    command += " <" + ShellQuoted(input.empty() ? "/dev/null" : input);
    command += " >" + ShellQuoted(folder.file("stdout")) + " 2>" + ShellQuoted(folder.file("stderr"));
    const int status = std::system(command.c_str());
    Result result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(folder.file("stdout"));
    result.err = ReadFile(folder.file("stderr"));
    return result;
}

}  // namespace vellum::test
