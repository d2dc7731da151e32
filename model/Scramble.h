#pragma once
// The password scramble: every byte is combined by exclusive-or with one key byte, a build setting
// (VELLUM_SCRAMBLE_KEY) shared by every part of the system. The operation is its own inverse:
// the same call stores and recovers a password.
#include <cstdint>
#include <string>
#include <string_view>

namespace vellum {

std::string ScrambleText(std::string_view text);
std::uint8_t ScrambleKey();

}  // namespace vellum
