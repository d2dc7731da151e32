#pragma once
// The object stream: the self-describing binary format of the client configuration file and of
// every server information file. One generic writer and one generic reader walk the property
// tables of the classes (Properties.h); no class has streaming code of its own.
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/Component.h"
#include "model/Properties.h"

namespace vellum {

using Bytes = std::vector<std::uint8_t>;

// The most items a collection and the most texts a text list may hold in a stream. An item takes
// two bytes of a stream and a few hundred in memory, so without a limit a small hostile file could
// make a reader build hundreds of megabytes; real files hold a handful of entries.
inline constexpr int kMaxListEntries = 10000;

// The signature, the root object with an empty object name, its written properties, the end
// markers.
Bytes WriteObjectStream(const TNamedComponent& root);
void WriteObjectStream(std::ostream& out, const TNamedComponent& root);

// Reads a stream into `root`, an object of the expected class that holds the values every omitted
// property should have (normally its constructor values). A list longer than kMaxListEntries is an
// error ("Too many list entries (more than %d)"). Stops at the first error with a VlError;
// the properties read before it keep their new values.
void ReadObjectStream(std::span<const std::uint8_t> bytes, TNamedComponent& root);
void ReadObjectStream(std::string_view bytes, TNamedComponent& root);
void ReadObjectStream(std::istream& in, TNamedComponent& root);

// The class name in a stream's header; VlError when the header is damaged.
std::string ReadStreamClassName(std::span<const std::uint8_t> bytes);

// Whether the writer writes `prop` of `object`: stored, and not omitted by its kind's rule (an
// ordinal equal to its stored default, an empty text or text list, a zero date-time).
bool IsWritten(const PropInfo& prop, const TStreamable& object);

}  // namespace vellum
