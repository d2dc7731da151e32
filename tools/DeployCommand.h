#pragma once
// vlstream check-deployment PROJECT.dat: the deployment check of a saved project, as a table.
#include <string>
#include <vector>

namespace vellum::tools {

extern const char* const kDeployUsage;

// Prints one row per file; 0 when every row is "ok", 1 otherwise. Errors are thrown (VlError).
int CheckDeployment(const std::vector<std::string>& args);

}  // namespace vellum::tools
