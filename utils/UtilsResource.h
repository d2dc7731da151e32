#pragma once
// Embedded payloads (the updater, the client agent) written out to a stream.
#include <ostream>
#include <string_view>

namespace vellum {

// Appends the bytes of the running executable's payload `name` of type `type` to `stream` at its
// current position. False when the stream is absent, there is no such payload, it is empty, or
// the write fails; never throws.
bool ResourceToStream(std::string_view name, std::string_view type, std::ostream* stream);

}  // namespace vellum
