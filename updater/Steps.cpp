/*
 * Counts calls to Next and compares the count with two thresholds read from the environment.
 */
#include "updater/Steps.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace vellum::updater {
namespace {

long ReadCount(const char* name)
{
    const char* text = std::getenv(name);
    // Text strtol cannot parse, or an unset variable, gives 0, which the count never equals.
    return text ? std::strtol(text, nullptr, 10) : 0;
}

}  // namespace

Steps Steps::FromEnvironment()
{
    Steps steps;
    steps.stopAt_ = ReadCount("VELLUM_UPDATER_STOP_AT");
    steps.failAt_ = ReadCount("VELLUM_UPDATER_FAIL_AT");
    return steps;
}

bool Steps::Next()
{
    ++count_;
    // Stop is tested before fail, so one n set for both kills.
    if (count_ == stopAt_)
        std::raise(SIGKILL);
    if (count_ == failAt_) {
        errno = EIO;
        return false;
    }
    return true;
}

}  // namespace vellum::updater
