/*
 * Writes the bytes of a payload found by name and type into a caller's stream, reporting each
 * failure as false.
 */
#include "utils/UtilsResource.h"

#include "platform/Payloads.h"

namespace vellum {

bool ResourceToStream(std::string_view name, std::string_view type, std::ostream* stream)
{
    if (!stream)
        return false;
    std::span<const unsigned char> bytes = platform::FindPayload(name, type);
    if (bytes.empty())
        return false;
    try {
        stream->write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The result is the stream's state after writing, so a set badbit or failbit gives false.
        return static_cast<bool>(*stream);
    } catch (...) {
        return false;
    }
}

}  // namespace vellum
