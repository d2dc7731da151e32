/*
 * Makes text fields for numbers and turns their text into a 32-bit integer. The field's validator
 * is loose while typing and still admits a separator, so the strict check is left to WholeNumber,
 * which throws VlError for anything else.
 */
#include "manager/pages/NumberField.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <limits>
#include <string>

#include "model/Errors.h"

namespace vellum::manager {

QLineEdit* NewNumberField(const QString& objectName, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    // Accepts partial input such as "-", "1," or "" so typing is never blocked. WholeNumber still
    // rejects any separator, so "1.5" fails there.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression("[+-]?[0-9]*[.,]?[0-9]*"), field));
    return field;
}

std::int32_t WholeNumber(const QString& text)
{
    const std::string digits = text.toStdString();
    auto fail = [&]() { return VlError("'" + digits + "' is not a valid integer value"); };

    std::size_t pos = 0;
    bool negative = false;
    if (pos < digits.size() && (digits[pos] == '+' || digits[pos] == '-'))
        negative = digits[pos++] == '-';
    // Empty text, or a sign alone, is not a number.
    if (pos == digits.size())
        throw fail();
    std::int64_t value = 0;
    for (; pos < digits.size(); ++pos) {
        const char c = digits[pos];
        if (c < '0' || c > '9')
            throw fail();
        value = value * 10 + (c - '0');
        // The limit is max+1 so that "-2147483648" can build up 2147483648 before it is negated.
        // Longer digit strings stop here, before the int64 could overflow.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            throw fail();
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        throw fail();
    return static_cast<std::int32_t>(value);
}

}  // namespace vellum::manager
