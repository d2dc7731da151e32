/*
 * Builds the manager's copy of the message defaults once, on the first call. Each shared default
 * is copied, and then the rows of kOverrides replace their entries. The function-local static
 * keeps one array for the program's whole run. Override indexes must stay below kMessageCount,
 * because they are not checked.
 */
#include "manager/pages/ManagerMessages.h"

#include <string_view>

namespace vellum::manager {
namespace {

struct Override {
    int index;
    std::string_view text;
};

constexpr Override kOverrides[] = {
    {12, "The update downloaded successfully. Press OK to complete installation."},
    {25, "A newer version of %s was released."},
};

std::array<std::string, kMessageCount> BuildTexts()
{
    std::array<std::string, kMessageCount> texts;
    for (int i = 0; i < kMessageCount; ++i)
        texts[static_cast<std::size_t>(i)] = std::string(kDefaultMessages[static_cast<std::size_t>(i)]);
    for (const Override& o : kOverrides)
        texts[static_cast<std::size_t>(o.index)] = std::string(o.text);
    return texts;
}

}  // namespace

const std::array<std::string, kMessageCount>& DefaultMessages()
{
    static const std::array<std::string, kMessageCount> texts = BuildTexts();
    return texts;
}

}  // namespace vellum::manager
