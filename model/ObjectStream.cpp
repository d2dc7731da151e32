/*
 * Turns a TNamedComponent into a tagged binary stream and reads one back, driven by each object's
 * property table. Writer appends to one growing buffer: the signature, the root's class name, an
 * empty object name, each written property as a short-string name followed by a tagged value, and
 * two zero bytes that end the property list and the empty child list. Reader walks a byte span
 * with a single cursor and checks every read against the span's end. It routes each named entry to
 * the setter of the matching descriptor and rethrows any failure with the object and property
 * names added. IsWritten decides which properties the writer skips, so the object the reader fills
 * must already hold the values of the skipped properties.
 */
#include "model/ObjectStream.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "model/Extended.h"
#include "model/TextCodec.h"

namespace vellum {
namespace {

// Value tags of the format.
enum Tag : std::uint8_t {
    // A zero byte ends property lists, sets, collections, text lists and the child list; to the
    // reader, a set's closing zero is also a short string of length 0.
    kNull = 0x00,
    kList = 0x01,
    kInt8 = 0x02,
    kInt16 = 0x03,
    kInt32 = 0x04,
    kExtended = 0x05,
    kString = 0x06,
    kIdent = 0x07,
    kFalse = 0x08,
    kTrue = 0x09,
    kSet = 0x0B,
    kLongString = 0x0C,
    kCollection = 0x0E,
    kWideString = 0x12,
    kUtf8String = 0x14,
};

// Written without a length byte; Reader::Header compares these four bytes exactly.
constexpr std::string_view kSignature = "TPF0";
constexpr std::string_view kStringsProperty = "Strings";  // the texts of a text list
// The index is the Boolean ordinal: a False tag maps to index 0 and a True tag to index 1, and
// Boolean properties are resolved against this list.
constexpr std::string_view kBooleanIdents[] = {"False", "True"};

// Ordinal kinds travel through getOrdinal/setOrdinal as int64, and IsWritten compares only these
// kinds with storedDefault.
bool IsOrdinal(PropKind kind)
{
    return kind == PropKind::Integer || kind == PropKind::Boolean ||
           kind == PropKind::Enumeration || kind == PropKind::Set;
}

// ---- Writer -------------------------------------------------------------------------------------

class Writer {
public:
    // Hands the finished buffer to the caller by move; it is meant to be called once, after Root.
    Bytes Take() { return std::move(out_); }

    void Root(const TNamedComponent& root)
    {
        Raw(kSignature);
        ShortString(root.ClassName());
        ShortString("");  // the objects of this system are written without a name
        Properties(root);
        Byte(kNull);  // no child objects
    }

private:
    void Byte(std::uint8_t b) { out_.push_back(b); }
    void Raw(std::string_view bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
    // Little-endian, lowest byte first: 0x12345678 is written as 78 56 34 12. The value goes
    // through uint32 so that the shifts of a negative value are well defined.
    void Int32(std::int32_t v)
    {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            Byte(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    // A size is written as its low 32 bits, which the reader takes back as an unsigned four-byte
    // count.
    void Length(std::size_t n) { Int32(static_cast<std::int32_t>(static_cast<std::uint32_t>(n))); }

    // At most 255 bytes; no name of this system comes near that.
    void ShortString(std::string_view s)
    {
        // Longer text is cut to 255 bytes, so the size always fits the single length byte.
        s = s.substr(0, 255);
        Byte(static_cast<std::uint8_t>(s.size()));
        Raw(s);
    }

    // Picks the narrowest tag that holds v: 100 becomes kInt8 64, 1000 becomes kInt16 E8 03, and
    // 70000 becomes kInt32 with four bytes. Reader::Integer restores the sign by casting back
    // through int8 or int16.
    void Integer(std::int32_t v)
    {
        if (v >= -128 && v <= 127) {
            Byte(kInt8);
            Byte(static_cast<std::uint8_t>(v));
        } else if (v >= -32768 && v <= 32767) {
            Byte(kInt16);
            const auto u = static_cast<std::uint16_t>(v);
            Byte(static_cast<std::uint8_t>(u));
            Byte(static_cast<std::uint8_t>(u >> 8));
        } else {
            Byte(kInt32);
            Int32(v);
        }
    }

    // Pure ASCII goes as String or LongString. Other texts go as UTF8String when that is shorter
    // than UTF-16 (always, inside a text list), else as WideString. A text that is no valid UTF-8
    // (a scrambled password with characters beyond ASCII) keeps its bytes as String or LongString,
    // so that it reads back unchanged.
    void Text(std::string_view text, bool inList)
    {
        // Invalid UTF-8 is kept out of the UTF-16 paths below and is written byte for byte, like
        // ASCII.
        if (IsAscii(text) || !IsValidUtf8(text)) {
            // Up to 255 bytes fit kString's one-byte length; longer text needs kLongString's
            // four-byte length.
            if (text.size() <= 255) {
                Byte(kString);
                Byte(static_cast<std::uint8_t>(text.size()));
            } else {
                Byte(kLongString);
                Length(text.size());
            }
            Raw(text);
            return;
        }
        // Example: "é" is 2 UTF-8 bytes and 1 UTF-16 unit (2 bytes); 2 < 2 is false, so it goes as
        // WideString. "aé" is 3 bytes against 2 units (4 bytes), so it goes as UTF8String.
        const std::size_t units = Utf16Length(text);
        if (inList || text.size() < 2 * units) {
            Byte(kUtf8String);
            Length(text.size());
            Raw(text);
            return;
        }
        Byte(kWideString);
        // WideString's length counts UTF-16 units, not bytes, and each unit follows with its low
        // byte first.
        Length(units);
        for (char16_t unit : Utf8ToUtf16(text)) {
            Byte(static_cast<std::uint8_t>(unit));
            Byte(static_cast<std::uint8_t>(unit >> 8));
        }
    }

    void Properties(const TStreamable& object)
    {
        // Properties go in table order, and the ones IsWritten rejects leave no trace, not even
        // their name.
        for (const PropInfo& prop : object.Properties()) {
            if (!IsWritten(prop, object))
                continue;
            // A text list is written under the dotted path that Reader::EntryValue splits back
            // into the list property and its texts.
            if (prop.kind == PropKind::TextList)
                ShortString(std::string(prop.name) + "." + std::string(kStringsProperty));
            else
                ShortString(prop.name);
            Value(prop, object);
        }
        Byte(kNull);
    }

    void Value(const PropInfo& prop, const TStreamable& object)
    {
        switch (prop.kind) {
        case PropKind::Integer:
            // Unsigned values of 2^31 and more travel as their negative 32-bit equivalent.
            Integer(static_cast<std::int32_t>(static_cast<std::uint32_t>(prop.getOrdinal(object))));
            break;
        case PropKind::Boolean:
            // Any non-zero ordinal is written as kTrue.
            Byte(prop.getOrdinal(object) ? kTrue : kFalse);
            break;
        case PropKind::Enumeration: {
            // An ordinal outside idents has no name to write, so writing stops with an error
            // instead of producing a stream the reader would reject.
            const std::int64_t ordinal = prop.getOrdinal(object);
            if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= prop.idents.size())
                throw VlError(std::string(errors::kInvalidPropertyValue));
            Byte(kIdent);
            ShortString(prop.idents[static_cast<std::size_t>(ordinal)]);
            break;
        }
        case PropKind::Set:
            // The set is kSet, then one short string for each name SetToIdents yields for the
            // mask, then a zero byte.
            Byte(kSet);
            for (std::string_view ident :
                 SetToIdents(prop.idents, static_cast<std::uint32_t>(prop.getOrdinal(object))))
                ShortString(ident);
            Byte(kNull);
            break;
        case PropKind::DateTime: {
            // The Extended80 bytes follow the tag directly, with no length.
            Byte(kExtended);
            const Extended80 value = DoubleToExtended(prop.getDateTime(object));
            out_.insert(out_.end(), value.begin(), value.end());
            break;
        }
        case PropKind::Text:
            Text(prop.getText(object), false);
            break;
        case PropKind::Collection: {
            // Each item is written as kList followed by its own property list, which ends with
            // kNull; one more kNull ends the collection. The writer gives items no position
            // prefix, although the reader accepts one.
            const TCollectionBase& items = prop.getCollection(object);
            Byte(kCollection);
            for (int i = 0; i < items.Count(); ++i) {
                Byte(kList);
                Properties(items.ItemAt(i));
            }
            Byte(kNull);
            break;
        }
        case PropKind::TextList:
            // Every entry is written with inList true, so valid non-ASCII UTF-8 in a text list
            // always goes as UTF8String, never as WideString.
            Byte(kList);
            for (const std::string& text : prop.getTextList(object))
                Text(text, true);
            Byte(kNull);
            break;
        }
    }

    // The whole stream is built here in memory before any of it is handed out.
    Bytes out_;
};

// ---- Reader -------------------------------------------------------------------------------------

[[noreturn]] void Fail(std::string_view message)
{
    throw VlError(std::string(message));
}

class Reader {
public:
    // Holds only a view, so the caller's bytes must outlive the Reader.
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Signature, optional prefix and class name; returns the class name.
    std::string Header()
    {
        // Take fails when fewer than four bytes exist, so a short input gives a read error and a
        // wrong signature gives a format error.
        if (Take(4) != kSignature)
            Fail(errors::kInvalidStreamFormat);
        // A first byte of 0xF0 or more is taken as a flags byte rather than a class-name length.
        // Its low four bits are the flags, and flag value 2 means a tagged integer follows, which
        // is read and dropped.
        if (Peek() >= 0xF0) {
            const int flags = Byte() & 0x0F;
            if (flags & 2)
                Integer(Byte());  // child position, not used
        }
        // Stops before the object name, so ReadStreamClassName reads nothing further.
        return ShortString();
    }

    void Root(TNamedComponent& root)
    {
        Header();
        // The name is stored before any property is read, so errors raised in Entry can name the
        // root.
        root.Name = ShortString();
        Entries(root, true);
        if (Byte() != kNull)  // child objects are no part of this system's files
            Fail(errors::kInvalidStreamFormat);
    }

private:
    std::uint8_t Peek() const
    {
        // Every read goes through Peek or Take, so running past the end always becomes
        // kStreamReadError instead of a read outside the span.
        if (pos_ >= bytes_.size())
            Fail(errors::kStreamReadError);
        return bytes_[pos_];
    }
    std::uint8_t Byte()
    {
        const std::uint8_t b = Peek();
        ++pos_;
        return b;
    }
    std::string_view Take(std::uint64_t n)
    {
        // Compares n with what remains rather than computing pos_ + n, so a huge n from a damaged
        // length cannot overflow. As a result, pos_ never exceeds the size.
        if (n > bytes_.size() - pos_)
            Fail(errors::kStreamReadError);
        // The view points into the input span; callers copy from it before returning.
        const std::string_view view(reinterpret_cast<const char*>(bytes_.data() + pos_),
                                    static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
        return view;
    }
    std::uint32_t UInt(int size)
    {
        const std::string_view raw = Take(static_cast<std::uint64_t>(size));
        std::uint32_t v = 0;
        // Bytes are taken from last to first: E8 03 gives 0x03E8 = 1000.
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | static_cast<std::uint8_t>(raw[static_cast<std::size_t>(i)]);
        return v;
    }
    // Reads a length byte, then that many bytes; a zero length gives the empty name that ends a
    // set.
    std::string ShortString() { return std::string(Take(Byte())); }

    // The payload of an integer tag, extended to 32 bits with its sign.
    std::int32_t Integer(std::uint8_t tag)
    {
        // Example: kInt8 FF gives 0xFF, which casts to −1; kInt16 FF 7F gives 32767.
        switch (tag) {
        case kInt8:
            return static_cast<std::int8_t>(UInt(1));
        case kInt16:
            return static_cast<std::int16_t>(UInt(2));
        case kInt32:
            return static_cast<std::int32_t>(UInt(4));
        default:
            Fail(errors::kInvalidPropertyValue);
        }
    }
    static bool IsIntegerTag(std::uint8_t tag) { return tag == kInt8 || tag == kInt16 || tag == kInt32; }

    std::string Text(std::uint8_t tag)
    {
        switch (tag) {
        case kString:
            // kString has a one-byte length. kLongString and kUtf8String share a four-byte length
            // and raw bytes, so both come back unchanged.
            return std::string(Take(Byte()));
        case kLongString:
        case kUtf8String:
            return std::string(Take(UInt(4)));
        case kWideString: {
            // The unit count is widened to 64 bits before doubling, so a count near 2^32 cannot
            // wrap; Take then rejects any length the input does not hold.
            const std::string_view raw = Take(std::uint64_t{UInt(4)} * 2);
            std::u16string units(raw.size() / 2, u'\0');
            for (std::size_t i = 0; i < units.size(); ++i)
                units[i] = static_cast<char16_t>(static_cast<std::uint8_t>(raw[2 * i]) |
                                                 (static_cast<std::uint8_t>(raw[2 * i + 1]) << 8));
            return Utf16ToUtf8(units);
        }
        default:
            Fail(errors::kInvalidPropertyValue);
        }
    }

    // An identifier of `idents`, given as Ident, False or True.
    int Ordinal(IdentList idents)
    {
        // A False or True tag is looked up by name in `idents`, just like an Ident tag, so it is
        // resolved by the same FindIdent lookup.
        const std::uint8_t tag = Byte();
        std::string ident;
        if (tag == kIdent)
            ident = ShortString();
        else if (tag == kFalse || tag == kTrue)
            ident = kBooleanIdents[tag == kTrue ? 1 : 0];
        else
            Fail(errors::kInvalidPropertyValue);
        const auto ordinal = FindIdent(idents, ident);
        if (!ordinal)  // never store an ordinal outside the type
            Fail(errors::kInvalidPropertyValue);
        return *ordinal;
    }

    void Entries(TStreamable& object, bool isRoot)
    {
        // Reads entries until a kNull byte, then consumes that terminator; Peek fails if the input
        // ends first.
        while (Peek() != kNull)
            Entry(object, isRoot);
        Byte();
    }

    void Entry(TStreamable& object, bool isRoot)
    {
        // The name is read outside the try, so a failure while reading it carries no property
        // context.
        const std::string name = ShortString();
        try {
            EntryValue(object, isRoot, name);
        } catch (const VlError& e) {
            std::string_view objectName = object.ClassName();
            // Only the root is treated as a TNamedComponent; collection items, and a root with an
            // empty name, are reported by class name.
            if (isRoot && !static_cast<TNamedComponent&>(object).Name.empty())
                objectName = static_cast<TNamedComponent&>(object).Name;
            // Each nesting level wraps the message again, so an error inside a collection item is
            // reported for the item and then for the root property that holds the collection.
            throw VlError(errors::ErrorReading(objectName, name, e.what()));
        }
    }

    // Resolves a dotted path: every part but the last names a property that holds an object. Of
    // the properties here only a text list holds one, whose one property is its texts.
    void EntryValue(TStreamable& object, bool isRoot, std::string_view path)
    {
        std::vector<std::string_view> parts;
        // Splits at every dot: "Lines.Strings" gives {"Lines", "Strings"}. A name without a dot
        // gives one part, so parts[0] always exists.
        for (std::size_t start = 0;;) {
            const std::size_t dot = path.find('.', start);
            parts.push_back(path.substr(start, dot - start));
            if (dot == std::string_view::npos)
                break;
            start = dot + 1;
        }
        const PropInfo* prop = FindProperty(object.Properties(), parts[0]);
        // Left and Top on the root are accepted and dropped when the table has no such property.
        // Their tagged integer is still read so the cursor stays in step.
        if (!prop && isRoot && parts.size() == 1 && (SameName(parts[0], "Left") || SameName(parts[0], "Top"))) {
            Integer(Byte());  // design position, not used
            return;
        }
        if (!prop)
            Fail(errors::PropertyDoesNotExist(parts[0]));
        if (parts.size() == 1) {
            Value(*prop, object);
            return;
        }
        if (prop->kind != PropKind::TextList || !SameName(parts[1], kStringsProperty))
            Fail(errors::PropertyDoesNotExist(parts[1]));
        if (parts.size() > 2)  // the texts hold no object
            Fail(errors::PropertyDoesNotExist(parts[2]));
        // Strings replaces the whole content of the list.
        Strings(prop->textList(object));
    }

    static bool SameName(std::string_view a, std::string_view b)
    {
        // Puts b in a one-element list so that names compare the same way identifiers do.
        return FindIdent(std::span(&b, 1), a).has_value();
    }

    void Value(const PropInfo& prop, TStreamable& object)
    {
        switch (prop.kind) {
        case PropKind::Integer:
            // Integer returns int32, so an unsigned value of 2^31 or more arrives negative and the
            // setter's cast restores its bits: 3000000000 is streamed as −1294967296 and stored
            // back as 3000000000.
            prop.setOrdinal(object, Integer(Byte()));
            break;
        case PropKind::Boolean:
            prop.setOrdinal(object, Ordinal(kBooleanIdents));
            break;
        case PropKind::Enumeration:
            prop.setOrdinal(object, Ordinal(prop.idents));
            break;
        case PropKind::Set: {
            if (Byte() != kSet)
                Fail(errors::kInvalidPropertyValue);
            std::uint32_t mask = 0;
            // Reads names until the zero-length one that ends the set. The mask starts at zero, so
            // the set read from the stream replaces the object's whole set.
            for (std::string ident = ShortString(); !ident.empty(); ident = ShortString())
                if (const auto bit = FindIdent(prop.idents, ident))  // unknown members are skipped
                    mask |= std::uint32_t{1} << *bit;
            prop.setOrdinal(object, mask);
            break;
        }
        case PropKind::DateTime: {
            const std::uint8_t tag = Byte();
            // The payload is copied into a fixed Extended80 before conversion, and Take fails if
            // the input holds fewer bytes.
            if (tag == kExtended) {
                Extended80 raw{};
                const std::string_view payload = Take(raw.size());
                std::copy(payload.begin(), payload.end(), raw.begin());
                prop.setDateTime(object, ExtendedToDouble(raw));
            } else if (IsIntegerTag(tag)) {
                prop.setDateTime(object, Integer(tag));  // whole days
            } else {
                Fail(errors::kInvalidPropertyValue);
            }
            break;
        }
        case PropKind::Text:
            // The tag read here chooses how the following bytes are decoded.
            prop.text(object) = Text(Byte());
            break;
        case PropKind::Collection:
            Collection(prop.collection(object));
            break;
        case PropKind::TextList:
            // The list itself is an object; only its texts ("<name>.Strings") take a value.
            Fail(errors::kInvalidPropertyValue);
        }
    }

    void Collection(TCollectionBase& items)
    {
        if (Byte() != kCollection)
            Fail(errors::kInvalidPropertyValue);
        if (Peek() != kNull)  // an empty collection in the stream leaves the items alone
            items.Clear();
        while (Peek() != kNull) {
            // Clear has already run whenever this loop runs, so the count covers only items read
            // from the stream.
            if (items.Count() >= kMaxListEntries)
                Fail(errors::TooManyEntries(kMaxListEntries));
            // An item may start with a tagged integer position, which is read and dropped before
            // its kList.
            std::uint8_t tag = Byte();
            if (IsIntegerTag(tag)) {
                Integer(tag);  // item position, not used
                tag = Byte();
            }
            if (tag != kList)
                Fail(errors::kInvalidPropertyValue);
            // The new item from AddItem is filled by a nested property list. isRoot is false
            // there, so Left and Top are not skipped inside items.
            Entries(items.AddItem(), false);
        }
        Byte();
    }

    void Strings(std::vector<std::string>& list)
    {
        if (Byte() != kList)
            Fail(errors::kInvalidPropertyValue);
        // Unlike Collection, an empty text list in the stream does clear the list.
        list.clear();
        while (Peek() != kNull) {
            if (list.size() >= static_cast<std::size_t>(kMaxListEntries))
                Fail(errors::TooManyEntries(kMaxListEntries));
            list.push_back(Text(Byte()));
        }
        Byte();
    }

    // A view of the caller's bytes; pos_ is the next byte to read and never exceeds the view's
    // size.
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace

// Ordinals without a storedDefault are always written; with one, they are written only when
// different. For example, a Boolean whose default is false is left out while it is false.
bool IsWritten(const PropInfo& prop, const TStreamable& object)
{
    if (!prop.stored)
        return false;
    if (IsOrdinal(prop.kind))
        return !prop.storedDefault || prop.getOrdinal(object) != *prop.storedDefault;
    switch (prop.kind) {
    case PropKind::DateTime:
        // A date-time of exactly 0 is left out; a NaN compares unequal to 0 and is written.
        return prop.getDateTime(object) != 0;
    case PropKind::Text:
        return prop.writtenWhenEmpty || !prop.getText(object).empty();
    case PropKind::TextList:
        return !prop.getTextList(object).empty();
    default:
        return true;  // collections, empty or not
    }
}

Bytes WriteObjectStream(const TNamedComponent& root)
{
    Writer writer;
    writer.Root(root);
    return writer.Take();
}

void WriteObjectStream(std::ostream& out, const TNamedComponent& root)
{
    // The whole stream is built first, so nothing reaches `out` when the writer throws, for
    // example on an enumeration out of range.
    const Bytes bytes = WriteObjectStream(root);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void ReadObjectStream(std::span<const std::uint8_t> bytes, TNamedComponent& root)
{
    Reader(bytes).Root(root);
}

void ReadObjectStream(std::string_view bytes, TNamedComponent& root)
{
    ReadObjectStream(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                     root);
}

void ReadObjectStream(std::istream& in, TNamedComponent& root)
{
    // The read that hits the end fails but still sets gcount, so the condition keeps those last
    // bytes. The loop ends when a read yields nothing.
    std::string bytes;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Only bad() counts as an error; the eof and fail bits that end the loop are expected.
    if (in.bad())
        throw VlError(std::string(errors::kStreamReadError));
    ReadObjectStream(std::string_view(bytes), root);
}

std::string ReadStreamClassName(std::span<const std::uint8_t> bytes)
{
    // Reads only the signature, the optional prefix and the class name; the rest of the bytes is
    // not examined.
    return Reader(bytes).Header();
}

}  // namespace vellum
