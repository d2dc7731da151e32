/*
 * Turns the updater's positional arguments into an Arguments record, reading each position through
 * ArgumentAt.
 */
#include "updater/Arguments.h"

#include "platform/CommandLine.h"

namespace vellum::updater {

using platform::ArgumentAt;

Arguments ReadArguments(const std::vector<std::string>& args)
{
    // Drops the leading "+" ("+-x" becomes "-x"); empty text stays empty, since substr(1) on it
    // would throw.
    auto dropFirst = [](std::string s) { return s.empty() ? s : s.substr(1); };
    Arguments a;
    a.appPath = ArgumentAt(args, 0);
    a.infoPath = ArgumentAt(args, 1);
    a.setupMode = ArgumentAt(args, 2) == "1";
    a.relaunch = ArgumentAt(args, 3) == "1";
    a.wait = ArgumentAt(args, 4) == "1";
    a.relaunchParams = dropFirst(ArgumentAt(args, 5));
    a.setupParams = dropFirst(ArgumentAt(args, 6));
    return a;
}

}  // namespace vellum::updater
