#pragma once
// The pages' numeric fields: text fields for whole numbers that, while typing, also admit a sign
// and a decimal separator; the number is taken when the project is saved.
#include <QString>
#include <cstdint>

class QLineEdit;
class QWidget;

namespace vellum::manager {

QLineEdit* NewNumberField(const QString& objectName, QWidget* parent);

// The decimal whole number `text` stands for; VlError "'<text>' is not a valid integer value"
// when it is not one or does not fit 32 bits.
std::int32_t WholeNumber(const QString& text);

}  // namespace vellum::manager
