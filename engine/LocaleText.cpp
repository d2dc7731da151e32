#include "engine/LocaleText.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace vellum {
namespace {

// The name of the locale the environment chooses for `category` ("LC_TIME", "LC_NUMERIC").
std::string LocaleNameFor(const char* category)
{
    for (const char* name : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return "C";
}

bool IsPlainLocale(const std::string& name)
{
    return name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

// One locale object of the C library, freed at the end of its scope. Empty (null) for the C and
// POSIX locales and for a locale the system does not have.
class Locale {
public:
    Locale(int mask, const char* category)
    {
        const std::string name = LocaleNameFor(category);
        if (!IsPlainLocale(name))
            handle_ = ::newlocale(mask, name.c_str(), static_cast<locale_t>(nullptr));
    }
    ~Locale()
    {
        if (handle_)
            ::freelocale(handle_);
    }
    Locale(const Locale&) = delete;
    Locale& operator=(const Locale&) = delete;

    locale_t Handle() const { return handle_; }

private:
    locale_t handle_ = static_cast<locale_t>(nullptr);
};

// The C locale, for the plain forms (the program's own locale may be another).
locale_t PlainLocale()
{
    static const locale_t plain = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return plain;
}

std::string TimeText(const char* format, const std::tm& local, locale_t locale)
{
    std::array<char, 256> text{};
    const std::size_t length = ::strftime_l(text.data(), text.size(), format, &local, locale);
    return std::string(text.data(), length);
}

// `magnitude` in fixed notation with `decimals` decimals, a half rounded up. The standard library
// rounds a half to even (printf, to_chars), which people do not expect of "0.125": so the exact
// expansion is taken (a double has at most 1074 decimals) and rounded here.
std::string RoundedDigits(double magnitude, int decimals)
{
    std::array<char, 1500> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::fixed, 1074);
    if (error != std::errc())
        return {};
    std::string exact(buffer.data(), end);
    const std::size_t point = exact.find('.');
    std::string kept = exact.substr(0, point + 1 + static_cast<std::size_t>(decimals));
    if (decimals == 0)
        kept.pop_back();  // no point
    if (exact[point + 1 + static_cast<std::size_t>(decimals)] >= '5') {
        std::size_t at = kept.size();
        while (at > 0) {
            --at;
            if (kept[at] == '.')
                continue;
            if (kept[at] != '9') {
                ++kept[at];
                break;
            }
            kept[at] = '0';
            if (at == 0)
                kept.insert(0, "1");
        }
    }
    return kept;
}

std::optional<TimeOfDay> ParseTimeWith(const std::string& text, const char* format, locale_t locale)
{
    std::tm parsed{};
    const char* end = ::strptime_l(text.c_str(), format, &parsed, locale);
    if (!end || *end != '\0')
        return std::nullopt;
    return TimeOfDay{parsed.tm_hour, parsed.tm_min, parsed.tm_sec};
}

}  // namespace

std::string LongTimeText(const std::tm& local)
{
    const Locale locale(LC_TIME_MASK, "LC_TIME");
    return locale.Handle() ? TimeText("%X %Z", local, locale.Handle()) : TimeText("%H:%M:%S %Z", local, PlainLocale());
}

std::string ShortDateText(const std::tm& local)
{
    const Locale locale(LC_TIME_MASK, "LC_TIME");
    return locale.Handle() ? TimeText("%x", local, locale.Handle()) : TimeText("%-d %b %Y", local, PlainLocale());
}

std::string GroupedNumberText(double value, int decimals)
{
    if (!std::isfinite(value))
        return std::to_string(value);
    const Locale locale(LC_NUMERIC_MASK, "LC_NUMERIC");
    std::string separator = ",";
    std::string point = ".";
    std::string grouping = "\3";
    if (locale.Handle()) {
        separator = ::nl_langinfo_l(THOUSEP, locale.Handle());
        point = ::nl_langinfo_l(RADIXCHAR, locale.Handle());
        grouping = ::nl_langinfo_l(GROUPING, locale.Handle());
    }
    const std::string digits = RoundedDigits(std::fabs(value), decimals);
    const std::size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    // Separators from the right, as the grouping says: each byte one group's size, the last one
    // repeated; CHAR_MAX ends the grouping.
    std::size_t end = whole.size();
    for (std::size_t index = 0; !separator.empty() && !grouping.empty(); ++index) {
        const int size = grouping[std::min(index, grouping.size() - 1)];
        if (size <= 0 || size == CHAR_MAX || end <= static_cast<std::size_t>(size))
            break;
        end -= static_cast<std::size_t>(size);
        whole.insert(end, separator);
    }
    std::string text = (value < 0 ? "-" : "") + whole;
    if (dot != std::string::npos)
        text += point + digits.substr(dot + 1);
    return text;
}

std::optional<TimeOfDay> ParseTimeIn(const std::string& text, const char* format)
{
    return ParseTimeWith(text, format, PlainLocale());
}

std::optional<TimeOfDay> ParseLocaleTime(const std::string& text, bool withZone)
{
    const Locale locale(LC_TIME_MASK, "LC_TIME");
    if (!locale.Handle())
        return ParseTimeWith(text, withZone ? "%H:%M:%S %Z" : "%H:%M:%S", PlainLocale());
    return ParseTimeWith(text, withZone ? "%X %Z" : "%X", locale.Handle());
}

}  // namespace vellum
