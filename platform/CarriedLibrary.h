#pragma once
// Loading a library that the running program carries inside itself as a payload (the agent's
// engine and windows in vl.exe, the manager's network module).
#include <span>
#include <string>

namespace vellum::platform {

// Writes `bytes` into a sealed file in memory named `name` and loads it with dlopen, every symbol
// bound at once and with `scope` (RTLD_LOCAL or RTLD_GLOBAL). The handle, never closed (Qt's
// libraries are not made to be unloaded; the file in memory stays open with it); nullptr with
// `error` set when it cannot be loaded (`what` names the library in the error).
void* LoadCarriedLibrary(std::span<const unsigned char> bytes, const char* name, int scope, const std::string& what,
                         std::string* error);

}  // namespace vellum::platform
