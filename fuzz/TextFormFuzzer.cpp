// Feeds arbitrary text to the text-form parser of vlstream and what it makes of it to the reader.
// A rejection must be a VlError; whatever is read must round-trip like any stream.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/StreamCheck.h"
#include "tools/TextForm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vellum::Bytes stream;
    try {
        stream = vellum::textform::Parse(std::string_view(reinterpret_cast<const char*>(data), size)).stream;
    } catch (const vellum::VlError&) {
        return 0;  // a syntax error
    }
    vellum::fuzz::CheckStream(stream);
    return 0;
}
