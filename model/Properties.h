#pragma once
// Property descriptors: one table per streamable class, walked by the one stream writer and the
// one stream reader (ObjectStream.h). A descriptor knows the property's name, kind, whether it is
// stored at all, its stored default and how to reach the value inside an object.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/Component.h"
#include "model/Enums.h"

namespace vellum {

// Day count since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

enum class PropKind : std::uint8_t {
    Integer,      // 32-bit, signed or unsigned
    Boolean,
    Enumeration,  // `idents` lists the members
    Set,          // `idents` lists the elements in bit order
    DateTime,
    Text,
    Collection,
    TextList,     // an ordered list of texts, streamed as "<name>.Strings"
};

struct PropInfo {
    std::string_view name;
    PropKind kind = PropKind::Integer;
    bool stored = true;
    // Text stored through ScrambleText (passwords): never shown by a tool.
    bool scrambled = false;
    // Text whose constructor value is not empty: an empty text is written too, or it would read
    // back as the constructor value.
    bool writtenWhenEmpty = false;
    // Stored default of an ordinal kind (integer, Boolean, enumeration, set): a value equal to it is
    // not written. Without one the property is always written.
    std::optional<std::int64_t> storedDefault;
    IdentList idents;

    // Accessors; those of the property's kind are set. Ordinal values travel as int64: a signed
    // integer as its value, an unsigned one as its value, Booleans as 0/1, enumerations as the
    // ordinal and sets as the mask.
    std::int64_t (*getOrdinal)(const TStreamable&) = nullptr;
    void (*setOrdinal)(TStreamable&, std::int64_t) = nullptr;
    TDateTime (*getDateTime)(const TStreamable&) = nullptr;
    void (*setDateTime)(TStreamable&, TDateTime) = nullptr;
    const std::string& (*getText)(const TStreamable&) = nullptr;
    std::string& (*text)(TStreamable&) = nullptr;
    const TCollectionBase& (*getCollection)(const TStreamable&) = nullptr;
    TCollectionBase& (*collection)(TStreamable&) = nullptr;
    const std::vector<std::string>& (*getTextList)(const TStreamable&) = nullptr;
    std::vector<std::string>& (*textList)(TStreamable&) = nullptr;
};

// The descriptor of `name` in `props`, compared without regard to case; nullptr when none.
const PropInfo* FindProperty(std::span<const PropInfo> props, std::string_view name);

// ---- Building tables from member pointers --------------------------------------------------------

namespace detail {

template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};

template <auto M>
using ClassOf = typename MemberOf<decltype(M)>::Class;
template <auto M>
using TypeOf = typename MemberOf<decltype(M)>::Type;

template <auto M>
auto& Field(TStreamable& object)
{
    return static_cast<ClassOf<M>&>(object).*M;
}
template <auto M>
const auto& Field(const TStreamable& object)
{
    return static_cast<const ClassOf<M>&>(object).*M;
}

template <auto M>
std::int64_t GetOrdinal(const TStreamable& object)
{
    return static_cast<std::int64_t>(Field<M>(object));
}
template <auto M>
void SetOrdinal(TStreamable& object, std::int64_t value)
{
    using T = TypeOf<M>;
    if constexpr (std::is_same_v<T, bool>)
        Field<M>(object) = value != 0;
    else
        Field<M>(object) = static_cast<T>(value);
}

}  // namespace detail

template <auto M>
PropInfo IntegerProp(std::string_view name, std::optional<std::int64_t> storedDefault = {})
{
    static_assert(std::is_integral_v<detail::TypeOf<M>> && sizeof(detail::TypeOf<M>) == 4);
    PropInfo p;
    p.name = name;
    p.kind = PropKind::Integer;
    p.storedDefault = storedDefault;
    p.getOrdinal = &detail::GetOrdinal<M>;
    p.setOrdinal = &detail::SetOrdinal<M>;
    return p;
}

template <auto M>
PropInfo BooleanProp(std::string_view name, std::optional<bool> storedDefault = {})
{
    static_assert(std::is_same_v<detail::TypeOf<M>, bool>);
    PropInfo p;
    p.name = name;
    p.kind = PropKind::Boolean;
    if (storedDefault)
        p.storedDefault = *storedDefault ? 1 : 0;
    p.getOrdinal = &detail::GetOrdinal<M>;
    p.setOrdinal = &detail::SetOrdinal<M>;
    return p;
}

// `idents` may be a leading part of the type's identifiers: a member beyond it is unknown to this
// property (the client's schedule knows no schNone).
template <auto M>
PropInfo EnumProp(std::string_view name, std::optional<detail::TypeOf<M>> storedDefault = {},
                  IdentList idents = IdentsOf<detail::TypeOf<M>>())
{
    static_assert(std::is_enum_v<detail::TypeOf<M>>);
    PropInfo p;
    p.name = name;
    p.kind = PropKind::Enumeration;
    p.idents = idents;
    if (storedDefault)
        p.storedDefault = static_cast<std::int64_t>(*storedDefault);
    p.getOrdinal = &detail::GetOrdinal<M>;
    p.setOrdinal = &detail::SetOrdinal<M>;
    return p;
}

template <auto M, class Element>
PropInfo SetProp(std::string_view name, std::optional<std::uint32_t> storedDefault = {})
{
    static_assert(std::is_unsigned_v<detail::TypeOf<M>>);
    PropInfo p;
    p.name = name;
    p.kind = PropKind::Set;
    p.idents = IdentsOf<Element>();
    if (storedDefault)
        p.storedDefault = *storedDefault;
    p.getOrdinal = &detail::GetOrdinal<M>;
    p.setOrdinal = &detail::SetOrdinal<M>;
    return p;
}

template <auto M>
PropInfo DateTimeProp(std::string_view name)
{
    PropInfo p;
    p.name = name;
    p.kind = PropKind::DateTime;
    p.getDateTime = [](const TStreamable& o) -> TDateTime { return detail::Field<M>(o); };
    p.setDateTime = [](TStreamable& o, TDateTime v) { detail::Field<M>(o) = v; };
    return p;
}

// Options of a text property.
enum TextOption : unsigned {
    kNotStored = 1,
    kScrambled = 2,
    kWrittenWhenEmpty = 4,
};

template <auto M>
PropInfo TextProp(std::string_view name, unsigned options = 0)
{
    PropInfo p;
    p.name = name;
    p.kind = PropKind::Text;
    p.stored = (options & kNotStored) == 0;
    p.scrambled = (options & kScrambled) != 0;
    p.writtenWhenEmpty = (options & kWrittenWhenEmpty) != 0;
    p.getText = [](const TStreamable& o) -> const std::string& { return detail::Field<M>(o); };
    p.text = [](TStreamable& o) -> std::string& { return detail::Field<M>(o); };
    return p;
}

template <auto M>
PropInfo CollectionProp(std::string_view name)
{
    PropInfo p;
    p.name = name;
    p.kind = PropKind::Collection;
    p.getCollection = [](const TStreamable& o) -> const TCollectionBase& {
        return detail::Field<M>(o);
    };
    p.collection = [](TStreamable& o) -> TCollectionBase& { return detail::Field<M>(o); };
    return p;
}

template <auto M>
PropInfo TextListProp(std::string_view name)
{
    PropInfo p;
    p.name = name;
    p.kind = PropKind::TextList;
    p.getTextList = [](const TStreamable& o) -> const std::vector<std::string>& {
        return detail::Field<M>(o);
    };
    p.textList = [](TStreamable& o) -> std::vector<std::string>& { return detail::Field<M>(o); };
    return p;
}

}  // namespace vellum

namespace vellum {

// Copies the value of `prop` from `source` to `target` (objects of the table's class).
void CopyProperty(const PropInfo& prop, const TStreamable& source, TStreamable& target);
// Whether every property of the two objects (of one class) is equal, collection items included.
bool SameProperties(const TStreamable& a, const TStreamable& b);

}  // namespace vellum
