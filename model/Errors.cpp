#include "model/Errors.h"

namespace vellum::errors {
namespace {

// Names come from the file being read; a control character in one (a NUL above all) would cut
// or garble the message where it is shown, so it is shown as '?'.
std::string Printable(std::string_view name)
{
    std::string text(name);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return text;
}

}  // namespace

std::string PropertyDoesNotExist(std::string_view name)
{
    return "Property " + Printable(name) + " does not exist";
}

std::string ErrorReading(std::string_view object, std::string_view entry, std::string_view cause)
{
    std::string text = "Error reading ";
    text.append(Printable(object)).append(".").append(Printable(entry)).append(": ").append(cause);
    return text;
}

std::string TooManyEntries(long long limit)
{
    return "Too many list entries (more than " + std::to_string(limit) + ")";
}

std::string CannotCreateFile(std::string_view path)
{
    return "Cannot create file " + std::string(path);
}

std::string ListIndexOutOfBounds(long long index)
{
    return "List index out of bounds (" + std::to_string(index) + ")";
}

std::string CannotAssign(std::string_view sourceClass, std::string_view targetClass)
{
    std::string text = "Cannot assign a ";
    text.append(sourceClass).append(" to a ").append(targetClass);
    return text;
}

}  // namespace vellum::errors
