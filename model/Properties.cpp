/*
 * Operations over property descriptors that need no class of their own: finding a descriptor by
 * name, copying one property between two objects of a table's class, and deep equality. Each
 * switches on PropKind and calls only the accessors of that kind, so a descriptor must have those
 * accessors set. SameProperties recurses through SameProperty into collection items.
 */
#include "model/Properties.h"

#include <cmath>

namespace vellum {

// Searches linearly in table order, and the first match wins; each name is matched by FindIdent on
// a one-element list.
const PropInfo* FindProperty(std::span<const PropInfo> props, std::string_view name)
{
    for (const PropInfo& prop : props)
        if (FindIdent(std::span(&prop.name, 1), name))
            return &prop;
    return nullptr;
}

void CopyProperty(const PropInfo& prop, const TStreamable& source, TStreamable& target)
{
    switch (prop.kind) {
    case PropKind::Integer:
    case PropKind::Boolean:
    case PropKind::Enumeration:
    case PropKind::Set:
        // Ordinals pass through int64 unchanged, sets and unsigned integers included.
        prop.setOrdinal(target, prop.getOrdinal(source));
        break;
    case PropKind::DateTime:
        prop.setDateTime(target, prop.getDateTime(source));
        break;
    case PropKind::Text:
        prop.text(target) = prop.getText(source);
        break;
    case PropKind::Collection:
        // Collections are copied whole through Assign, not item by item here.
        prop.collection(target).Assign(prop.getCollection(source));
        break;
    case PropKind::TextList:
        prop.textList(target) = prop.getTextList(source);
        break;
    }
}

namespace {

bool SameProperty(const PropInfo& prop, const TStreamable& a, const TStreamable& b)
{
    switch (prop.kind) {
    case PropKind::Integer:
    case PropKind::Boolean:
    case PropKind::Enumeration:
    case PropKind::Set:
        return prop.getOrdinal(a) == prop.getOrdinal(b);
    case PropKind::DateTime: {
        const TDateTime x = prop.getDateTime(a);
        const TDateTime y = prop.getDateTime(b);
        // Two NaN date-times count as equal, although NaN == NaN is false.
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case PropKind::Text:
        return prop.getText(a) == prop.getText(b);
    case PropKind::Collection: {
        const TCollectionBase& x = prop.getCollection(a);
        const TCollectionBase& y = prop.getCollection(b);
        if (x.Count() != y.Count())
            return false;
        // Items are compared by position, so the same items in another order differ.
        for (int i = 0; i < x.Count(); ++i)
            if (!SameProperties(x.ItemAt(i), y.ItemAt(i)))
                return false;
        return true;
    }
    case PropKind::TextList:
        return prop.getTextList(a) == prop.getTextList(b);
    }
    // Reached only for a kind value that none of the enum's cases names.
    return false;
}

}  // namespace

bool SameProperties(const TStreamable& a, const TStreamable& b)
{
    // The class names must match first, because a's table is applied to both objects.
    if (a.ClassName() != b.ClassName())
        return false;
    for (const PropInfo& prop : a.Properties())
        if (!SameProperty(prop, a, b))
            return false;
    return true;
}

}  // namespace vellum
