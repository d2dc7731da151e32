/*
 * Returns the version strings and the update address that the build defines as macros. It also
 * cuts the version to its first two dot-separated parts for the About caption.
 */
#include "manager/ManagerVersion.h"

namespace vellum::manager {

std::string ManagerVersion() { return VELLUM_MANAGER_VERSION; }

std::string ManagerVersionDate() { return VELLUM_MANAGER_VERSION_DATE; }

std::string ManagerVersionCaption()
{
    const std::string version = ManagerVersion();
    const auto first = version.find('.');
    // For "1.01.00", first is 1 and second is 4, so substr(0, 4) gives "1.01". With one dot or
    // none, second is npos and the whole version is kept.
    const auto second = first == std::string::npos ? first : version.find('.', first + 1);
    return "Version " + version.substr(0, second);
}

std::string BuiltUpdateUrl() { return VELLUM_UPDATE_URL; }

}  // namespace vellum::manager
