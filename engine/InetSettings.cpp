/*
 * Holds the process's single TransferSettings as a function-local static, created on first call.
 */
#include "engine/InetSettings.h"

namespace vellum {

TransferSettings& InetSettings()
{
    static TransferSettings settings;
    return settings;
}

}  // namespace vellum
