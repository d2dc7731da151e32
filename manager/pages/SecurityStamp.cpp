#include "manager/pages/SecurityStamp.h"

namespace vellum::manager {

std::string SecurityStamp(std::string_view) { return {}; }

}  // namespace vellum::manager
