#pragma once
// The check the fuzz target and the corpus replay run on one input: reading it into either root
// class must succeed or fail with one of the model's own messages; what is read must write, read
// back to an equal object and write again to the same bytes. Anything else aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "model/ObjectStream.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"

namespace vellum::fuzz {

inline bool IsModelMessage(std::string_view message)
{
    const std::string tooMany = errors::TooManyEntries(kMaxListEntries);
    for (std::string_view base : {errors::kInvalidStreamFormat, errors::kStreamReadError,
                                  errors::kInvalidPropertyValue, std::string_view(tooMany)})
        if (message == base || (message.starts_with("Error reading ") && message.ends_with(base)))
            return true;
    return (message.starts_with("Property ") || message.starts_with("Error reading ")) &&
           message.ends_with(" does not exist");
}

[[noreturn]] inline void Abort(const char* what, std::string_view detail = {})
{
    std::fprintf(stderr, "stream check failed: %s %.*s\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

template <class Root>
void CheckOne(std::span<const std::uint8_t> bytes)
{
    Root root;
    try {
        ReadObjectStream(bytes, root);
    } catch (const VlError& e) {
        if (!IsModelMessage(e.what()))
            Abort("unexpected message:", e.what());
        return;
    }
    Bytes written;
    try {
        written = WriteObjectStream(root);
    } catch (const VlError& e) {
        Abort("an object that was read cannot be written:", e.what());
    }
    Root again;
    try {
        ReadObjectStream(written, again);
    } catch (const VlError& e) {
        Abort("a written stream cannot be read:", e.what());
    }
    again.Name = root.Name;  // the name is not written
    if (!(again == root))
        Abort("read back to a different object");
    if (WriteObjectStream(again) != written)
        Abort("rewritten to different bytes");
}

inline void CheckStream(std::span<const std::uint8_t> bytes)
{
    CheckOne<TvlClient>(bytes);
    CheckOne<TvlServer>(bytes);
}

}  // namespace vellum::fuzz
