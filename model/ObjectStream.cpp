#include "model/ObjectStream.h"

#include <istream>
#include <ostream>

namespace vellum {

Bytes WriteObjectStream(const TNamedComponent&)
{
    return {};
}

void WriteObjectStream(std::ostream& out, const TNamedComponent& root)
{
    const Bytes bytes = WriteObjectStream(root);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void ReadObjectStream(std::span<const std::uint8_t>, TNamedComponent&) {}

void ReadObjectStream(std::string_view bytes, TNamedComponent& root)
{
    ReadObjectStream(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                     root);
}

void ReadObjectStream(std::istream& in, TNamedComponent& root)
{
    std::string bytes;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (in.bad())
        throw VlError(std::string(errors::kStreamReadError));
    ReadObjectStream(std::string_view(bytes), root);
}

std::string ReadStreamClassName(std::span<const std::uint8_t>)
{
    return {};
}

bool IsWritten(const PropInfo&, const TStreamable&)
{
    return true;
}

}  // namespace vellum
