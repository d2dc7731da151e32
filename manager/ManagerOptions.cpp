/*
 * Keeps the manager's two on/off options in the settings store under kOptionsKey. Each stored text
 * is read as a whole number, and each option is written back as "1" or "0".
 */
#include "manager/ManagerOptions.h"

#include <charconv>

#include "platform/Settings.h"

namespace vellum::manager {

bool OptionValue(std::string_view text, bool fallback)
{
    long long number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // The parse must use up the whole text. So "1x" and " 1" give `fallback`, while "-3" is a
    // number and so counts as on.
    if (text.empty() || error != std::errc() || stop != end)
        return fallback;
    return number != 0;
}

ManagerOptions ReadOptions()
{
    ManagerOptions options;
    // Both options default to on when the store has no readable value.
    options.help = OptionValue(platform::ReadSetting(kOptionsKey, "Help"), true);
    options.checkUpdates = OptionValue(platform::ReadSetting(kOptionsKey, "CheckUpdates"), true);
    return options;
}

bool WriteOptions(const ManagerOptions& options)
{
    return platform::WriteSetting(kOptionsKey, "Help", options.help ? "1" : "0") &&
           platform::WriteSetting(kOptionsKey, "CheckUpdates", options.checkUpdates ? "1" : "0");
}

}  // namespace vellum::manager
