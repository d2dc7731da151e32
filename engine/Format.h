#pragma once
// The formatter of the message table: fills "%s", "%d", "%.2d" and "%.2n" placeholders.
//
// A host may put any text into the table, so a placeholder that has no matching argument never
// fails: the text is returned as far as it could be filled, up to that placeholder.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

namespace vellum {

using FormatArg = std::variant<std::string, std::int64_t, double>;

// Supported: %s (text), %d (whole number), %n (number with thousands separators), each with an
// optional "-", width and ".precision" (%.2d pads to two digits, %.2n gives two decimals), and
// %% for a percent sign. Separators of %n come from the user's locale
// (LocaleText.h).
std::string FormatText(const std::string& format, std::initializer_list<FormatArg> args);

// Helpers that keep the call sites short: FormatText(m, {Arg(1), Arg("x")}).
inline FormatArg Arg(const std::string& text) { return text; }
inline FormatArg Arg(const char* text) { return std::string(text); }
inline FormatArg Arg(int value) { return static_cast<std::int64_t>(value); }
inline FormatArg Arg(long value) { return static_cast<std::int64_t>(value); }
inline FormatArg Arg(long long value) { return static_cast<std::int64_t>(value); }
inline FormatArg Arg(double value) { return value; }

}  // namespace vellum
