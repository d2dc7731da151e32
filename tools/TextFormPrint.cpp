// Printing an object in the text form.
#include <charconv>
#include <string>

#include "model/Properties.h"
#include "tools/TextForm.h"

namespace vellum::textform {
namespace {

// 'quoted' runs for printable characters, #nn codes for the characters below 32.
std::string Quoted(std::string_view text)
{
    // An empty text becomes two quotes, so the reader still finds a text value where an empty
    // result would leave nothing after the equals sign.
    if (text.empty())
        return "''";
    std::string out;
    // Tracks whether a quoted run is open, so codes and quotes are only inserted at run
    // boundaries; "a\r\nb" becomes 'a'#13#10'b'.
    bool open = false;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // A character below 32 closes any open run and is written as its decimal code, so a tab
        // becomes #9.
        if (u < 32) {
            if (open)
                out += '\'';
            open = false;
            out += '#';
            out += std::to_string(u);
            continue;
        }
        if (!open)
            out += '\'';
        open = true;
        out += c;
        // A quote inside a run is doubled, so "it's" becomes 'it''s'.
        if (c == '\'')
            out += '\'';
    }
    if (open)
        out += '\'';
    return out;
}

// The shortest text that reads back to the same double, always with a point or an exponent.
std::string Float(double value)
{
    char buffer[64];
    // Called without a format, to_chars writes the shortest text that reads back to the same
    // double, and 64 characters hold any double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Text such as "3" gets ".0" and becomes "3.0"; "1e+20", "-inf" and "nan" are left unchanged.
    if (text.find_first_of(".eEn") == std::string::npos)  // "n": inf and nan
        text += ".0";
    return text;
}

class Printer {
public:
    std::string Take() { return std::move(out_); }

    // The header is "object Name: Class", or "object Class" when the name is empty; properties
    // start at level 1, two spaces in.
    void Root(const TNamedComponent& root)
    {
        out_ += "object ";
        if (!root.Name.empty())
            out_.append(root.Name).append(": ");
        out_.append(root.ClassName()).append("\n");
        Properties(root, 1);
        out_ += "end\n";
    }

private:
    void Indent(int level) { out_.append(static_cast<std::size_t>(2 * level), ' '); }

    void Properties(const TStreamable& object, int level)
    {
        for (const PropInfo& prop : object.Properties()) {
            // Properties for which IsWritten returns false get no line at all.
            if (!IsWritten(prop, object))
                continue;
            Indent(level);
            out_.append(prop.name);
            if (prop.kind == PropKind::TextList)
                out_ += ".Strings";
            out_ += " = ";
            // Collections and text lists append several lines here; their closing bracket stays on
            // the last one, before the newline.
            Value(prop, object, level);
            out_ += '\n';
        }
    }

    void Value(const PropInfo& prop, const TStreamable& object, int level)
    {
        switch (prop.kind) {
        case PropKind::Integer:
            out_ += std::to_string(prop.getOrdinal(object));
            break;
        case PropKind::Boolean:
            out_ += prop.getOrdinal(object) ? "True" : "False";
            break;
        case PropKind::Enumeration: {
            const auto ordinal = static_cast<std::size_t>(prop.getOrdinal(object));
            // An ordinal past the identifier list throws, so Print returns no text for the whole
            // object.
            if (ordinal >= prop.idents.size())
                throw VlError(std::string(errors::kInvalidPropertyValue));
            out_.append(prop.idents[ordinal]);
            break;
        }
        case PropKind::Set: {
            out_ += '[';
            const char* separator = "";
            for (std::string_view ident :
                 SetToIdents(prop.idents, static_cast<std::uint32_t>(prop.getOrdinal(object)))) {
                out_.append(separator).append(ident);
                separator = ", ";
            }
            out_ += ']';
            break;
        }
        case PropKind::DateTime:
            out_ += Float(prop.getDateTime(object));
            break;
        case PropKind::Text:
            // A scrambled property prints the mask in place of its stored value.
            out_ += prop.scrambled ? Quoted(kPasswordMask) : Quoted(prop.getText(object));
            break;
        // Each item is "item", then its properties two levels deeper, then "end"; '>' follows the
        // last "end" directly ("end>"), and an empty collection prints "<>".
        case PropKind::Collection: {
            const TCollectionBase& items = prop.getCollection(object);
            out_ += '<';
            for (int i = 0; i < items.Count(); ++i) {
                out_ += '\n';
                Indent(level + 1);
                out_ += "item\n";
                Properties(items.ItemAt(i), level + 2);
                Indent(level + 1);
                out_ += "end";
            }
            out_ += '>';
            break;
        }
        // Each text goes on its own line one level deeper, with ')' right after the last one; an
        // empty list prints "()".
        case PropKind::TextList: {
            out_ += '(';
            for (const std::string& text : prop.getTextList(object)) {
                out_ += '\n';
                Indent(level + 1);
                out_ += Quoted(text);
            }
            out_ += ')';
            break;
        }
        }
    }

    std::string out_;
};

}  // namespace

std::string Print(const TNamedComponent& root)
{
    Printer printer;
    printer.Root(root);
    return printer.Take();
}

}  // namespace vellum::textform
