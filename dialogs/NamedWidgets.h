#pragma once
// Small helpers shared by the pages and the dialogs: every control is created with its name, so
// that code and tests find it by objectName.
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <string>

#include "model/Text.h"

namespace vellum::gui {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

// What a field holds as the model keeps it: without the blanks around it.
inline std::string Trimmed(const QString& text) { return TrimText(text.toStdString()); }

inline QLabel* NewLabel(const char* name, const char* caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

inline QLineEdit* NewEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

}  // namespace vellum::gui
