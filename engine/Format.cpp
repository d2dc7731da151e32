/*
 * Fills %s, %d and %n placeholders in a format text from a list of typed arguments, taken in
 * order. Each placeholder is read into a Placeholder, rendered from the next argument if its kind
 * fits, then padded to its width; "%%" gives a literal percent sign. Filling stops at the first
 * placeholder that is unknown, has no argument or meets the wrong kind, and the text built so far
 * is returned.
 */
#include "engine/Format.h"

#include <cctype>

#include "engine/LocaleText.h"
#include "model/Text.h"

namespace vellum {
namespace {

struct Placeholder {
    bool left = false;
    int width = 0;
    // -1 means no precision was written; "%.s" sets 0.
    int precision = -1;
    char type = 0;
};

std::string Pad(std::string text, const Placeholder& ph)
{
    if (static_cast<int>(text.size()) >= ph.width)
        return text;
    // Width counts bytes: "%-5s" with "ab" gives "ab" and three spaces, while "%5s" puts the
    // spaces first.
    std::string fill(static_cast<std::size_t>(ph.width) - text.size(), ' ');
    return ph.left ? text + fill : fill + text;
}

std::string FormatWhole(std::int64_t value, int precision)
{
    // Negates as -(value + 1) + 1 in unsigned arithmetic, so the smallest int64 is written without
    // overflow.
    std::string digits = std::to_string(value < 0 ? -(value + 1) + 1ULL : static_cast<std::uint64_t>(value));
    if (precision > 0 && static_cast<int>(digits.size()) < precision)
        digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// Number with the locale's thousands separator and decimal point.
std::string FormatNumber(double value, int precision) { return GroupedNumberText(value, precision < 0 ? 2 : precision); }

// Reads one placeholder after the "%"; false when it is not one this formatter knows.
bool ParsePlaceholder(const std::string& format, std::size_t& pos, Placeholder& ph)
{
    if (pos < format.size() && format[pos] == '-') {
        ph.left = true;
        ++pos;
    }
    while (pos < format.size() && std::isdigit(static_cast<unsigned char>(format[pos])))
        ph.width = ph.width * 10 + (format[pos++] - '0');
    if (pos < format.size() && format[pos] == '.') {
        ++pos;
        ph.precision = 0;
        while (pos < format.size() && std::isdigit(static_cast<unsigned char>(format[pos])))
            ph.precision = ph.precision * 10 + (format[pos++] - '0');
    }
    if (pos >= format.size())
        return false;
    // Type letters are accepted in either case.
    const char type = LowerAscii(format[pos]);
    if (type != 's' && type != 'd' && type != 'n')
        return false;
    ph.type = type;
    ++pos;
    // A width of 10000 or more, or a precision of 100 or more, is refused.
    return ph.width < 10000 && ph.precision < 100;
}

// The argument rendered for the placeholder; false when its kind does not fit.
bool Render(const Placeholder& ph, const FormatArg& arg, std::string& out)
{
    switch (ph.type) {
    case 's':
        if (const auto* text = std::get_if<std::string>(&arg)) {
            // For %s the precision cuts the text: "%.3s" of "abcdef" gives "abc".
            out = ph.precision >= 0 ? text->substr(0, static_cast<std::size_t>(ph.precision)) : *text;
            return true;
        }
        return false;
    case 'd':
        if (const auto* whole = std::get_if<std::int64_t>(&arg)) {
            out = FormatWhole(*whole, ph.precision);
            return true;
        }
        return false;
    case 'n':
        if (const auto* real = std::get_if<double>(&arg)) {
            // %n takes whole numbers too, and without a precision it shows two decimals.
            out = FormatNumber(*real, ph.precision);
            return true;
        }
        if (const auto* whole = std::get_if<std::int64_t>(&arg)) {
            out = FormatNumber(static_cast<double>(*whole), ph.precision);
            return true;
        }
        return false;
    default:
        return false;
    }
}

}  // namespace

std::string FormatText(const std::string& format, std::initializer_list<FormatArg> args)
{
    std::string result;
    result.reserve(format.size() + 32);
    auto next = args.begin();
    for (std::size_t pos = 0; pos < format.size();) {
        char c = format[pos++];
        if (c != '%') {
            result += c;
            continue;
        }
        if (pos < format.size() && format[pos] == '%') {
            result += '%';
            ++pos;
            continue;
        }
        Placeholder ph;
        std::string piece;
        if (!ParsePlaceholder(format, pos, ph) || next == args.end() || !Render(ph, *next, piece))
            return result;  // as far as the text can be filled
        ++next;
        result += Pad(piece, ph);
    }
    return result;
}

}  // namespace vellum
