#pragma once
// Environment variables and the millisecond tick counter.
#include <cstdint>
#include <string>

namespace vellum::platform {

// The value of an environment variable; empty text when it is not set.
std::string GetEnv(const std::string& name);

// Milliseconds of a monotonic clock; only differences mean something.
std::uint64_t TickCount();

}  // namespace vellum::platform
