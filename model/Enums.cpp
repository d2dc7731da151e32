/*
 * Maps identifiers to positions in a member list and converts sets between bit masks and
 * identifier lists. FindIdent serves lookups and SetFromIdents alike, so every match ignores ASCII
 * case.
 */
#include "model/Enums.h"

#include "model/Text.h"

namespace vellum {

std::optional<int> FindIdent(IdentList names, std::string_view ident)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (SameText(names[i], ident))
            return static_cast<int>(i);
    return std::nullopt;
}

std::vector<std::string_view> SetToIdents(IdentList names, std::uint32_t mask)
{
    std::vector<std::string_view> idents;
    // A mask bit with no member in the list is dropped.
    for (std::size_t bit = 0; bit < names.size() && bit < 32; ++bit)
        if (mask & (std::uint32_t{1} << bit))
            idents.push_back(names[bit]);
    return idents;
}

std::uint32_t SetFromIdents(IdentList names, std::span<const std::string_view> idents)
{
    std::uint32_t mask = 0;
    // A repeated identifier sets the same bit again, with no further effect.
    for (std::string_view ident : idents)
        if (auto bit = FindIdent(names, ident))
            mask |= std::uint32_t{1} << *bit;
    return mask;
}

}  // namespace vellum
