#include "dialogs/HelpBubble.h"

namespace vellum::dialogs {

void SetHelpEnabled(bool) {}
bool HelpEnabled() { return true; }
QString HintTitle() { return {}; }
void SetHintTitle(const QString&) {}
void AttachLabelHelp(QLabel*, const QString&) {}
void AttachCheckBoxHelp(QCheckBox*, const QString&) {}
void AttachHelp(QWidget*, const QString&, const QString&) {}
QString BubbleText(const QWidget*) { return {}; }

}  // namespace vellum::dialogs
