#include "manager/pages/SchedulePage.h"

namespace vellum::manager {

SchedulePage::SchedulePage(QWidget* parent) : QWidget(parent) {}

void SchedulePage::Reset() {}

void SchedulePage::SaveTo(vellum::TvlClient&) const {}

void SchedulePage::LoadFrom(const vellum::TvlClient&) {}

}  // namespace vellum::manager
