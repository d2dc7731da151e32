#pragma once
// The base classes of everything the object stream stores: streamable objects with a property
// table, the named component that is the root of a stream, and owned collections of items.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/Errors.h"

namespace vellum {

struct PropInfo;

// An object whose published properties are described by a table (see Properties.h).
class TStreamable {
public:
    virtual ~TStreamable() = default;
    virtual std::string_view ClassName() const = 0;
    // The property table: inherited properties first, then the class's own in declaration order.
    virtual std::span<const PropInfo> Properties() const = 0;

protected:
    TStreamable() = default;
    TStreamable(const TStreamable&) = default;
    TStreamable& operator=(const TStreamable&) = default;
};

// The root of an object stream. `Name` travels in the stream header and is never written as a
// property; `Tag` is an ordinary integer property with the stored default 0.
class TNamedComponent : public TStreamable {
public:
    std::string Name;
    std::int32_t Tag = 0;

    TNamedComponent() = default;
    TNamedComponent(const TNamedComponent&) = delete;
    TNamedComponent& operator=(const TNamedComponent&) = delete;
};

// An item of a collection. Items are plain values; the collection owns them.
class TCollectionItem : public TStreamable {
public:
    // Copies every property of `source`; a source of another class is refused with
    // "Cannot assign a %s to a %s".
    virtual void CopyFrom(const TCollectionItem& source) = 0;
    // The text a list shows for the item: the class name unless a class says otherwise.
    virtual std::string DisplayText() const { return std::string(ClassName()); }
};

// What the stream reader and writer need of a collection, whatever its item class.
class TCollectionBase {
public:
    virtual ~TCollectionBase() = default;
    virtual int Count() const = 0;
    virtual const TCollectionItem& ItemAt(int index) const = 0;
    virtual TCollectionItem& ItemAt(int index) = 0;
    // Appends an item with its constructor values.
    virtual TCollectionItem& AddItem() = 0;
    virtual void Clear() = 0;
    // Replaces the items by copies of the items of `source`, a collection of the same item class.
    virtual void Assign(const TCollectionBase& source) = 0;
};

// An ordered collection of `ItemT`, owned by an `Owner`. Item references stay valid until that item
// is deleted or the collection is cleared.
template <class ItemT, class Owner>
class TOwnedCollection : public TCollectionBase {
public:
    explicit TOwnedCollection(Owner* owner) : owner_(owner) {}
    TOwnedCollection(const TOwnedCollection&) = delete;
    // Assigning a collection replaces the items by copies of the other's; the owner stays.
    TOwnedCollection& operator=(const TOwnedCollection& other)
    {
        CopyFrom(other);
        return *this;
    }

    // Appends a new item built with its constructor values.
    ItemT& Add()
    {
        items_.push_back(std::make_unique<ItemT>());
        return *items_.back();
    }
    // The item at `index`, counted from 0; "List index out of bounds (%d)" outside 0 ... Count-1.
    ItemT& Item(int index) { return *items_[Checked(index)]; }
    const ItemT& Item(int index) const { return *items_[Checked(index)]; }

    int Count() const override { return static_cast<int>(items_.size()); }
    void Delete(int index) { items_.erase(items_.begin() + Checked(index)); }
    void Clear() override { items_.clear(); }

    // Empties the collection and adds a copy of every item of `source`, in order.
    void CopyFrom(const TOwnedCollection& source)
    {
        if (&source == this)
            return;
        std::vector<std::unique_ptr<ItemT>> copies;
        copies.reserve(source.items_.size());
        for (const auto& item : source.items_)
            copies.push_back(std::make_unique<ItemT>(*item));
        items_ = std::move(copies);
    }

    const TCollectionItem& ItemAt(int index) const override { return Item(index); }
    TCollectionItem& ItemAt(int index) override { return Item(index); }
    TCollectionItem& AddItem() override { return Add(); }
    void Assign(const TCollectionBase& source) override
    {
        const auto* other = dynamic_cast<const TOwnedCollection*>(&source);
        if (!other)
            throw VlError(errors::CannotAssign("collection", "collection"));
        CopyFrom(*other);
    }

    bool operator==(const TOwnedCollection& other) const
    {
        if (items_.size() != other.items_.size())
            return false;
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (!(*items_[i] == *other.items_[i]))
                return false;
        return true;
    }

protected:
    Owner* owner() const { return owner_; }

private:
    std::size_t Checked(int index) const
    {
        if (index < 0 || index >= Count())
            throw VlError(errors::ListIndexOutOfBounds(index));
        return static_cast<std::size_t>(index);
    }

    Owner* owner_;
    std::vector<std::unique_ptr<ItemT>> items_;
};

}  // namespace vellum
