#include "model/Errors.h"

namespace vellum::errors {

std::string PropertyDoesNotExist(std::string_view name)
{
    return "Property " + std::string(name) + " does not exist";
}

std::string ErrorReading(std::string_view object, std::string_view entry, std::string_view cause)
{
    std::string text = "Error reading ";
    text.append(object).append(".").append(entry).append(": ").append(cause);
    return text;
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
