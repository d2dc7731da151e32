#include "manager/pages/InternetOptionsPage.h"

namespace vellum::manager {

InternetOptionsPage::InternetOptionsPage(QWidget* parent) : QWidget(parent) {}

void InternetOptionsPage::Reset() {}

void InternetOptionsPage::SaveTo(vellum::TvlClient&) const {}

void InternetOptionsPage::LoadFrom(const vellum::TvlClient&) {}

}  // namespace vellum::manager
