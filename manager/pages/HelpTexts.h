#pragma once
// The help texts of the main window's labels and check boxes.
#include <QString>

class QWidget;

namespace vellum::manager {

// The help text of the main-window control named `objectName`; empty when it has none.
QString HelpText(const QString& objectName);

// Gives every label and check box of `window` (all pages included) that has a help text its
// help bubble. Run once the pages are in place; controls added later get no bubble.
void LoadHelpTexts(QWidget* window);

}  // namespace vellum::manager
