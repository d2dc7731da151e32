#include "manager/pages/WizardOptionsPage.h"

namespace vellum::manager {

WizardOptionsPage::WizardOptionsPage(QWidget* parent) : QWidget(parent) {}

void WizardOptionsPage::Reset() {}

void WizardOptionsPage::SaveTo(vellum::TvlClient&) const {}

void WizardOptionsPage::LoadFrom(const vellum::TvlClient&) {}

}  // namespace vellum::manager
