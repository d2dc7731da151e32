#pragma once
// The updater's command line: seven arguments, given by the program that hands the installation
// over (the update engine).
#include <string>
#include <vector>

namespace vellum::updater {

struct Arguments {
    std::string appPath;         // 1: the executable of the program being updated
    std::string infoPath;        // 2: the installation information file
    bool setupMode = false;      // 3: "1" runs a setup program, anything else copies files
    bool relaunch = false;       // 4: "1" starts the program again at the end
    bool wait = false;           // 5: "1" first waits until the program file is writable
    std::string relaunchParams;  // 6: "+" and the restarted program's parameters
    std::string setupParams;     // 7: "+" and the setup program's parameters
};

// `args` are the arguments after the program's own path. Missing ones read as empty text; only
// exactly "1" switches 3 to 5 on; the first character of 6 and 7 (the "+") is dropped.
Arguments ReadArguments(const std::vector<std::string>& args);

}  // namespace vellum::updater
