#include "manager/pages/MessagesPage.h"

namespace vellum::manager {

MessagesPage::MessagesPage(QWidget* parent) : QWidget(parent) {}

void MessagesPage::Reset() {}

void MessagesPage::SaveTo(vellum::TvlClient&) const {}

void MessagesPage::LoadFrom(const vellum::TvlClient&) {}

void MessagesPage::LoadDefaultMessages() {}

void MessagesPage::ResetMessages() {}

}  // namespace vellum::manager
