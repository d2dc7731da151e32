#include "platform/Payloads.h"

#include "model/Text.h"

namespace vellum::platform {
namespace {

// Head of the list of payloads. A plain pointer with constant initialisation, so that the
// registrations of generated sources, which run during static initialisation, find it ready.
const PayloadRegistration* g_first = nullptr;

}  // namespace

PayloadRegistration::PayloadRegistration(const char* n, const char* t, const unsigned char* begin,
                                         const unsigned char* end)
    : name(n), type(t), bytes(begin, static_cast<std::size_t>(end - begin)), next(g_first)
{
    g_first = this;
}

std::span<const unsigned char> FindPayload(std::string_view name, std::string_view type)
{
    for (const PayloadRegistration* p = g_first; p != nullptr; p = p->next)
        if (SameText(p->name, name) && SameText(p->type, type))
            return p->bytes;
    return {};
}

}  // namespace vellum::platform
