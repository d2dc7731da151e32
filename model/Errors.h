#pragma once
// The one exception type of the model and the texts it carries. The texts are shown to users as
// they stand, so they are kept letter for letter.
#include <stdexcept>
#include <string>
#include <string_view>

namespace vellum {

class VlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace errors {

inline constexpr std::string_view kInvalidStreamFormat = "Invalid stream format";
inline constexpr std::string_view kStreamReadError = "Stream read error";
inline constexpr std::string_view kInvalidPropertyValue = "Invalid property value";

// "Property %s does not exist"
std::string PropertyDoesNotExist(std::string_view name);
// "Error reading %s%s%s: %s" with the object's name (or class name), ".", the entry and the cause.
std::string ErrorReading(std::string_view object, std::string_view entry, std::string_view cause);
// "Too many list entries (more than %d)"
std::string TooManyEntries(long long limit);
// "Cannot create file %s"
std::string CannotCreateFile(std::string_view path);
// "List index out of bounds (%d)"
std::string ListIndexOutOfBounds(long long index);
// "Cannot assign a %s to a %s"
std::string CannotAssign(std::string_view sourceClass, std::string_view targetClass);

}  // namespace errors
}  // namespace vellum
