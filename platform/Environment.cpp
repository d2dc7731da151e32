/*
 * Reads environment variables, with an unset one given as empty text, and gives steady_clock time
 * in milliseconds.
 */
#include "platform/Environment.h"

#include <chrono>
#include <cstdlib>

namespace vellum::platform {

std::string GetEnv(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    // A variable that is set to empty text reads the same as one that is not set.
    return value ? value : "";
}

std::uint64_t TickCount()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace vellum::platform
