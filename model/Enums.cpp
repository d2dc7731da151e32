#include "model/Enums.h"

namespace vellum {
namespace {

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIdent(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

}  // namespace

std::optional<int> FindIdent(IdentList names, std::string_view ident)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (SameIdent(names[i], ident))
            return static_cast<int>(i);
    return std::nullopt;
}

std::vector<std::string_view> SetToIdents(IdentList names, std::uint32_t mask)
{
    std::vector<std::string_view> idents;
    for (std::size_t bit = 0; bit < names.size() && bit < 32; ++bit)
        if (mask & (std::uint32_t{1} << bit))
            idents.push_back(names[bit]);
    return idents;
}

std::uint32_t SetFromIdents(IdentList names, std::span<const std::string_view> idents)
{
    std::uint32_t mask = 0;
    for (std::string_view ident : idents)
        if (auto bit = FindIdent(names, ident))
            mask |= std::uint32_t{1} << *bit;
    return mask;
}

}  // namespace vellum
