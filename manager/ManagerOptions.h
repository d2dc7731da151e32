#pragma once
// The manager's own options in the settings store, independent of any project: whether help
// bubbles are shown and whether the manager looks for a newer version of itself at start-up.
#include <string>
#include <string_view>

namespace vellum::manager {

// The settings-store key of the manager's options.
inline constexpr const char* kOptionsKey = "SOFTWARE\\Tamsquill\\Vellum\\";

struct ManagerOptions {
    bool help = true;          // value Help
    bool checkUpdates = true;  // value CheckUpdates
};

// A stored option: "0" is off, any other whole number on; missing or not a number: `fallback`.
bool OptionValue(std::string_view text, bool fallback);

ManagerOptions ReadOptions();
// Writes Help, then CheckUpdates ("1" or "0"); false as soon as one cannot be written.
bool WriteOptions(const ManagerOptions& options);

}  // namespace vellum::manager
