#pragma once
// vlstream's signing commands: keygen, certify, sign, timestamp and verify. Each takes the arguments after its name,
// prints what it did and returns the exit code; errors are thrown (VlError).
#include <string>
#include <vector>

namespace vellum::tools {

extern const char* const kSignUsage;

int Keygen(const std::vector<std::string>& args);
int Certify(const std::vector<std::string>& args);
int Sign(const std::vector<std::string>& args);
int Verify(const std::vector<std::string>& args);
int Timestamp(const std::vector<std::string>& args);

}  // namespace vellum::tools
