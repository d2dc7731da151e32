#include "manager/pages/HelpTexts.h"

namespace vellum::manager {

QString HelpText(const QString&) { return {}; }

void LoadHelpTexts(QWidget*) {}

}  // namespace vellum::manager
