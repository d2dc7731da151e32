#include "manager/pages/AgentPage.h"

namespace vellum::manager {

AgentPage::AgentPage(vellum::TvlClient& client, const ProductPage& product, vellum::dialogs::TfmCFiles& dialog,
                     QWidget* parent)
    : QWidget(parent), client_(client), product_(product), dialog_(dialog)
{
}

void AgentPage::Reset() {}
void AgentPage::SaveTo(vellum::TvlClient&) const {}
void AgentPage::LoadFrom(const vellum::TvlClient&) {}
void AgentPage::OnShow() {}
void AgentPage::AppendRow(const std::string&) {}
int AgentPage::RowCount() const { return 0; }
std::string AgentPage::RowText(int) const { return {}; }
void AgentPage::Add() {}
void AgentPage::Edit() {}
void AgentPage::Delete() {}
void AgentPage::ShowDetails(int) {}
void AgentPage::ClearDetails() {}
void AgentPage::LoginRule() {}

}  // namespace vellum::manager
