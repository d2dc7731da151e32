// Parsing the text form into the binary object stream. The parser knows the syntax only; which
// names and values an object takes is checked by the model's reader afterwards.
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "model/Extended.h"
#include "model/Text.h"
#include "model/TextCodec.h"
#include "tools/TextForm.h"

namespace vellum::textform {
namespace {

enum class TokenKind { End, Name, Integer, Float, String, Symbol };

// One lexed token. The End kind, with empty text, marks that the input is used up. line is the
// line where the token starts, counted after the blanks before it are skipped.
struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;  // a name, the digits of a number, the decoded string, the symbol
    int line = 1;
};

// Only ASCII letters and underscore can start a name. Any byte of 0x80 or above falls through to a
// one-character Symbol token.
bool IsNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Keeps exactly one token of lookahead. The constructor lexes the first token so Current() is
// valid at once, and each Advance replaces that token.
class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) { Advance(); }

    const Token& Current() const { return token_; }

    // Reports the line of the current token. It is used for grammar errors found after a whole
    // token has been read.
    [[noreturn]] void Error(const std::string& what) const
    {
        throw VlError("Line " + std::to_string(token_.line) + ": " + what);
    }

    // An error at the place the lexer has reached, inside a token.
    [[noreturn]] void ErrorHere(const std::string& what) const
    {
        throw VlError("Line " + std::to_string(line_) + ": " + what);
    }

    // Chooses the token kind from its first character. For example, "-5" is one Integer token, but
    // "- 5" gives a Symbol '-' followed by an Integer 5.
    void Advance()
    {
        SkipBlanks();
        token_ = Token{};
        token_.line = line_;
        if (pos_ >= text_.size())
            return;
        const char c = text_[pos_];
        if (IsNameStart(c)) {
            const std::size_t start = pos_;
            // After the first character, digits and dots also belong to the name, so a dotted name
            // such as Font.Name is one token.
            while (pos_ < text_.size() &&
                   (IsNameStart(text_[pos_]) || IsDigit(text_[pos_]) || text_[pos_] == '.'))
                ++pos_;
            token_.kind = TokenKind::Name;
            token_.text = text_.substr(start, pos_ - start);
        } else if (IsDigit(c) || c == '$' || ((c == '-' || c == '+') && pos_ + 1 < text_.size() &&
                                              (IsDigit(text_[pos_ + 1]) || text_[pos_ + 1] == '$'))) {
            // A sign starts a number only when a digit or '$' follows it directly. Otherwise the
            // sign becomes a Symbol.
            Number();
        } else if (c == '\'' || c == '#') {
            String();
        } else {
            // Every other character, such as '=', '[', '<', ',' or a non-ASCII byte, becomes a
            // one-character symbol.
            token_.kind = TokenKind::Symbol;
            token_.text = std::string(1, c);
            ++pos_;
        }
    }

private:
    void SkipBlanks()
    {
        // Spaces and all control characters count as blanks. Only '\n' advances the line, so CRLF
        // line ends are counted once.
        while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ') {
            if (text_[pos_] == '\n')
                ++line_;
            ++pos_;
        }
    }

    // Keeps the token text as written, sign and '$' included, and leaves the conversion to the
    // parser. "-$FF" is an Integer, "1.5" and "2e3" are Floats. A bare "$" gives an Integer with
    // no digits, which ParseInteger then rejects.
    void Number()
    {
        const std::size_t start = pos_;
        if (text_[pos_] == '-' || text_[pos_] == '+')
            ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '$') {
            ++pos_;
            while (pos_ < text_.size() && IsHexDigit(text_[pos_]))
                ++pos_;
            token_.kind = TokenKind::Integer;
            token_.text = text_.substr(start, pos_ - start);
            return;
        }
        token_.kind = TokenKind::Integer;
        while (pos_ < text_.size() && IsDigit(text_[pos_]))
            ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            token_.kind = TokenKind::Float;
            ++pos_;
            while (pos_ < text_.size() && IsDigit(text_[pos_]))
                ++pos_;
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            token_.kind = TokenKind::Float;
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
                ++pos_;
            while (pos_ < text_.size() && IsDigit(text_[pos_]))
                ++pos_;
        }
        token_.text = text_.substr(start, pos_ - start);
    }

    // 'quoted' parts ('' is one quote) and #code parts, joined directly or by + across lines.
    void String()
    {
        token_.kind = TokenKind::String;
        for (;;) {
            if (text_[pos_] == '\'') {
                ++pos_;
                for (;;) {
                    // A quoted part must close on its own line. A line break or the end of text
                    // inside it raises an error at the lexer's current line.
                    if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r')
                        ErrorHere("unterminated string");
                    if (text_[pos_] == '\'') {
                        // A doubled quote inside a quoted part stands for one quote, so 'it''s'
                        // decodes to it's.
                        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                            token_.text += '\'';
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    token_.text += text_[pos_++];
                }
            } else {
                ++pos_;  // '#'
                // #13 and #$0D both give the code point 13, which is appended as its UTF-8 bytes.
                // Bytes of quoted parts are copied as they stand.
                token_.text += CodePointToUtf8(static_cast<char32_t>(CharCode()));
            }
            // Parts written with no blank between them join directly: 'a'#13#10'b' is one string
            // of four characters.
            if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#'))
                continue;
            // A '+' joins the next part, usually on the next line.
            const std::size_t save = pos_;
            const int saveLine = line_;
            // This is a look-ahead for '+'. SkipBlanks counts newlines, so when no '+' follows,
            // line_ is restored together with pos_. Restoring the position alone would count the
            // skipped newlines a second time on the next Advance.
            SkipBlanks();
            if (pos_ < text_.size() && text_[pos_] == '+') {
                ++pos_;
                SkipBlanks();
                if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#'))
                    continue;
                // Once a '+' has been read, a quoted or # part must follow it. The error names the
                // line the lexer has reached.
                ErrorHere("string expected after '+'");
            }
            pos_ = save;
            line_ = saveLine;
            return;
        }
    }

    // Reads decimal digits, or hex digits after '$'. No digits, a value too large for 32 bits, or
    // a value above 0x10FFFF is an error. For example, #$1F600 gives 128512.
    std::uint32_t CharCode()
    {
        const bool hex = pos_ < text_.size() && text_[pos_] == '$';
        if (hex)
            ++pos_;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && (hex ? IsHexDigit(text_[pos_]) : IsDigit(text_[pos_])))
            ++pos_;
        std::uint32_t code = 0;
        const auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, code, hex ? 16 : 10);
        if (start == pos_ || ec != std::errc() || end != text_.data() + pos_ || code > 0x10FFFF)
            ErrorHere("invalid character code");
        return code;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    Token token_;
};

// Writes the binary form of the values the parser meets.
class Encoder {
public:
    // Returned by reference, so the parser can append raw bytes directly and the finished buffer
    // can be moved out.
    Bytes& bytes() { return out_; }

    void Byte(std::uint8_t b) { out_.push_back(b); }
    void Raw(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
    // Writes little-endian, low byte first: Int(0x1234, 2) writes 34 12. Negative values are
    // sign-extended by the cast, so their low bytes are their two's-complement form.
    void Int(std::uint64_t v, int size)
    {
        for (int i = 0; i < size; ++i)
            Byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // A one-byte length followed by the bytes. Longer names are rejected with the line the caller
    // passes in.
    void ShortString(std::string_view s, int line)
    {
        if (s.size() > 255)
            throw VlError("Line " + std::to_string(line) + ": name longer than 255 characters");
        Byte(static_cast<std::uint8_t>(s.size()));
        Raw(s);
    }

    // Integers in the smallest form; up to 4294967295 as 32 bits (the unsigned properties), larger
    // ones as Int64, which no property accepts.
    void Integer(std::int64_t v)
    {
        // Worked examples: 100 gives 02 64, 200 gives 03 C8 00, and -1 gives 02 FF. 4294967295
        // gives 04 FF FF FF FF, the same four bytes a 32-bit -1 would have.
        if (v >= -128 && v <= 127) {
            Byte(0x02);
            Int(static_cast<std::uint64_t>(v), 1);
        } else if (v >= -32768 && v <= 32767) {
            Byte(0x03);
            Int(static_cast<std::uint64_t>(v), 2);
        } else if (v >= std::numeric_limits<std::int32_t>::min() && v <= 4294967295LL) {
            Byte(0x04);
            Int(static_cast<std::uint64_t>(v), 4);
        } else {
            Byte(0x13);
            Int(static_cast<std::uint64_t>(v), 8);
        }
    }

    void Text(std::string_view s)
    {
        // Text for which IsAscii is false is written under tag 0x14 with a 4-byte length. ASCII
        // text of up to 255 bytes uses tag 0x06 with a 1-byte length, and longer ASCII text uses
        // 0x0C with a 4-byte length. In every case the bytes follow unchanged.
        if (!IsAscii(s)) {
            Byte(0x14);
            Int(s.size(), 4);
        } else if (s.size() <= 255) {
            Byte(0x06);
            Byte(static_cast<std::uint8_t>(s.size()));
        } else {
            Byte(0x0C);
            Int(s.size(), 4);
        }
        Raw(s);
    }

private:
    Bytes out_;
};

// A recursive-descent parser that writes straight into its encoder as it consumes tokens. Each
// Parser is used for one text, through either Object or Entry.
class Parser {
public:
    explicit Parser(std::string_view text) : lex_(text) {}

    // Accepts the keywords object, inherited and inline in any letter case, and writes the same
    // header for all three. The stream holds "TPF0", the class name, the object name (empty when
    // none is given), the properties, then the child-list end.
    Parsed Object()
    {
        Parsed parsed;
        const Token& head = lex_.Current();
        if (head.kind != TokenKind::Name ||
            !(SameText(head.text, "object") || SameText(head.text, "inherited") || SameText(head.text, "inline")))
            lex_.Error("'object' expected");
        lex_.Advance();
        std::string name;
        std::string className = NameToken("class name");
        // With a colon, the first name was the object's name. "object Server1: TvlServer" gives
        // the name Server1 and the class TvlServer, and the stream still writes the class first.
        if (IsSymbol(":")) {
            lex_.Advance();
            name = className;
            className = NameToken("class name");
        }
        enc_.Raw("TPF0");
        enc_.ShortString(className, lex_.Current().line);
        enc_.ShortString(name, lex_.Current().line);
        Properties();
        enc_.Byte(0x00);  // no child objects
        Expect("end");
        if (lex_.Current().kind != TokenKind::End)
            lex_.Error("end of text expected after 'end'");
        parsed.className = className;
        // Moves the encoder's buffer out. The parser is not used after this.
        parsed.stream = std::move(enc_.bytes());
        return parsed;
    }

    // One "Name = Value" entry and nothing after it.
    void Entry(std::string_view name)
    {
        enc_.ShortString(name, 1);
        Value();
        if (lex_.Current().kind != TokenKind::End)
            lex_.Error("end of value expected");
    }

    Encoder& encoder() { return enc_; }

private:
    bool IsSymbol(std::string_view s) const
    {
        return lex_.Current().kind == TokenKind::Symbol && lex_.Current().text == s;
    }
    bool IsName(std::string_view s) const
    {
        return lex_.Current().kind == TokenKind::Name && SameText(lex_.Current().text, s);
    }
    void ExpectSymbol(std::string_view s)
    {
        if (!IsSymbol(s))
            lex_.Error("'" + std::string(s) + "' expected");
        lex_.Advance();
    }
    void Expect(std::string_view keyword)
    {
        if (!IsName(keyword))
            lex_.Error("'" + std::string(keyword) + "' expected");
        lex_.Advance();
    }
    std::string NameToken(const char* what)
    {
        if (lex_.Current().kind != TokenKind::Name)
            lex_.Error(std::string(what) + " expected");
        std::string text = lex_.Current().text;
        lex_.Advance();
        return text;
    }

    // Entries up to the 'end' of the object or item, then the end marker.
    void Properties()
    {
        // The End check inside the loop turns a missing 'end' into an error instead of an endless
        // loop.
        while (!IsName("end")) {
            // A nested object block is rejected here rather than being read as a property named
            // "object".
            if (IsName("object") || IsName("inherited") || IsName("inline"))
                lex_.Error("child objects are not supported");
            if (lex_.Current().kind == TokenKind::End)
                lex_.Error("'end' expected");
            // The line is taken before NameToken advances, so an over-long name is reported on its
            // own line.
            const int line = lex_.Current().line;
            enc_.ShortString(NameToken("property name"), line);
            ExpectSymbol("=");
            Value();
        }
        // The zero byte closes the property list. The caller then consumes the matching 'end'.
        enc_.Byte(0x00);
    }

    void Value()
    {
        // Valid files nest two levels deep (a collection's items); the limit keeps the recursion
        // of a damaged text off the end of the stack.
        struct Depth {
            Parser& parser;
            explicit Depth(Parser& p) : parser(p)
            {
                if (++parser.depth_ > kMaxDepth)
                    parser.lex_.Error("values nested too deeply");
            }
            // The destructor also runs when an error is thrown, so depth_ always returns to its
            // value before the call.
            ~Depth() { --parser.depth_; }
        } depth(*this);
        // A copy, because Advance overwrites the token that Current() refers to.
        const Token token = lex_.Current();
        switch (token.kind) {
        case TokenKind::Integer:
            enc_.Integer(ParseInteger(token.text));
            lex_.Advance();
            return;
        case TokenKind::Float:
            FloatValue(token.text);
            lex_.Advance();
            return;
        case TokenKind::String:
            enc_.Text(token.text);
            lex_.Advance();
            return;
        case TokenKind::Name:
            // True and False match in any letter case and become the single tags 0x09 and 0x08.
            // Any other bare name is written as tag 0x07 followed by the name.
            if (SameText(token.text, "True")) {
                enc_.Byte(0x09);
            } else if (SameText(token.text, "False")) {
                enc_.Byte(0x08);
            } else {
                enc_.Byte(0x07);
                enc_.ShortString(token.text, token.line);
            }
            lex_.Advance();
            return;
        case TokenKind::Symbol:
            // Set, List and Collection consume their own opening and closing symbols, so Value
            // returns right after calling them.
            if (token.text == "[")
                return Set();
            if (token.text == "(")
                return List();
            if (token.text == "<")
                return Collection();
            break;
        case TokenKind::End:
            break;
        }
        lex_.Error("value expected");
    }

    // Strips the sign, then a '$' for hex, then converts the rest. "-$10" gives -16. Magnitudes
    // above the int64 maximum are rejected.
    std::int64_t ParseInteger(const std::string& text)
    {
        std::string_view digits = text;
        bool negative = false;
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
            negative = digits[0] == '-';
            digits.remove_prefix(1);
        }
        const bool hex = !digits.empty() && digits[0] == '$';
        if (hex)
            digits.remove_prefix(1);
        std::uint64_t value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
            value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            lex_.Error("invalid integer " + text);
        return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    }

    void FloatValue(const std::string& text)
    {
        std::string_view digits = text;
        // std::from_chars does not accept a leading '+', so it is removed here. A '-' is kept for
        // from_chars to read.
        if (!digits.empty() && digits[0] == '+')
            digits.remove_prefix(1);
        double value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec != std::errc() || end != digits.data() + digits.size())
            lex_.Error("invalid number " + text);
        // The value passes through a double before it is widened to the extended format, so the
        // precision is that of a double. Its bytes follow tag 0x05.
        const Extended80 raw = DoubleToExtended(value);
        enc_.Byte(0x05);
        enc_.bytes().insert(enc_.bytes().end(), raw.begin(), raw.end());
    }

    // Writes tag 0x0B, one short string per member, then a zero byte. "[a, b]" gives 0B 01 'a' 01
    // 'b' 00, and "[]" gives 0B 00.
    void Set()
    {
        lex_.Advance();
        enc_.Byte(0x0B);
        while (!IsSymbol("]")) {
            const int line = lex_.Current().line;
            enc_.ShortString(NameToken("set member"), line);
            if (!IsSymbol("]"))
                ExpectSymbol(",");
        }
        lex_.Advance();
        enc_.Byte(0x00);
    }

    // Writes tag 0x01, each value in order, then a zero byte. Lists may nest, and Depth limits how
    // deeply.
    void List()
    {
        lex_.Advance();
        enc_.Byte(0x01);
        while (!IsSymbol(")")) {
            if (lex_.Current().kind == TokenKind::End)
                lex_.Error("')' expected");
            Value();
        }
        lex_.Advance();
        enc_.Byte(0x00);
    }

    // Each item is 'item', an optional position such as [3] written as an integer, then byte 0x01,
    // the item's properties closed by 0x00, and 'end'. "<item Name='a' end>" gives 0E 01 04 'Name'
    // 06 01 'a' 00 00.
    void Collection()
    {
        lex_.Advance();
        enc_.Byte(0x0E);
        while (!IsSymbol(">")) {
            Expect("item");
            if (IsSymbol("[")) {  // an item position
                lex_.Advance();
                if (lex_.Current().kind != TokenKind::Integer)
                    lex_.Error("integer expected");
                enc_.Integer(ParseInteger(lex_.Current().text));
                lex_.Advance();
                ExpectSymbol("]");
            }
            enc_.Byte(0x01);
            Properties();
            Expect("end");
        }
        lex_.Advance();
        enc_.Byte(0x00);
    }

    static constexpr int kMaxDepth = 32;

    Lexer lex_;
    Encoder enc_;
    // The current nesting depth of Value calls. Only Depth changes it.
    int depth_ = 0;
};

}  // namespace

// The whole text must be exactly one object block. Anything after its final 'end' is an error.
Parsed Parse(std::string_view text)
{
    return Parser(text).Object();
}

// Builds the same layout as Object, with an empty object name and one entry.
Bytes ParseAssignment(std::string_view className, std::string_view name, std::string_view value)
{
    Parser parser(value);
    Encoder& enc = parser.encoder();
    enc.Raw("TPF0");
    enc.ShortString(className, 1);
    enc.ShortString("", 1);
    parser.Entry(name);
    // The first zero closes the property list and the second stands where Object writes its
    // child-list end, so the model's reader sees a complete object.
    enc.Byte(0x00);
    enc.Byte(0x00);
    return std::move(enc.bytes());
}

}  // namespace vellum::textform
