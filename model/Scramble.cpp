/*
 * Combines each byte of a text by exclusive-or with the single key byte fixed at build time;
 * running the result through again restores the text.
 */
#include "model/Scramble.h"

#ifndef VELLUM_SCRAMBLE_KEY
#error "VELLUM_SCRAMBLE_KEY comes from the build (CMake cache variable of the same name)"
#endif

namespace vellum {

std::uint8_t ScrambleKey()
{
    return static_cast<std::uint8_t>(VELLUM_SCRAMBLE_KEY);
}

std::string ScrambleText(std::string_view text)
{
    std::string result(text);
    const char key = static_cast<char>(ScrambleKey());
    for (char& c : result)
        c = static_cast<char>(c ^ key);
    return result;
}

}  // namespace vellum
