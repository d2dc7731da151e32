#pragma once
// Byte blocks compiled into the running executable by the build (see cmake/EmbedPayload.cmake),
// found by name and type the way a Windows program finds its resources.
#include <cstddef>
#include <span>
#include <string_view>

namespace vellum::platform {

// One embedded payload; created by the generated source of each payload at start-up.
class PayloadRegistration {
public:
    PayloadRegistration(const char* name, const char* type, const unsigned char* begin,
                        const unsigned char* end);
    PayloadRegistration(const PayloadRegistration&) = delete;
    PayloadRegistration& operator=(const PayloadRegistration&) = delete;

    const char* name;
    const char* type;
    std::span<const unsigned char> bytes;
    const PayloadRegistration* next;
};

// The payload of that name and type (names and types match without regard to case);
// an empty span when the running executable carries none.
std::span<const unsigned char> FindPayload(std::string_view name, std::string_view type);

}  // namespace vellum::platform
