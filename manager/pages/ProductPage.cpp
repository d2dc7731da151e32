#include "manager/pages/ProductPage.h"

#include <QLabel>
#include <QLineEdit>

namespace vellum::manager {

ProductPage::ProductPage(QWidget* parent)
    : QWidget(parent),
      eProduct1_(new QLineEdit(this)),
      eProduct2_(new QLineEdit(this)),
      eProduct3_(new QLineEdit(this)),
      eProduct4_(new QLineEdit(this)),
      ssLabel_(new QLabel(this))
{
}

void ProductPage::Reset() {}
void ProductPage::SaveTo(vellum::TvlClient&) const {}
void ProductPage::LoadFrom(const vellum::TvlClient&) {}
std::string ProductPage::Title() const { return eProduct1_->text().toStdString(); }
void ProductPage::SetTitle(const std::string& text) { eProduct1_->setText(QString::fromStdString(text)); }
std::string ProductPage::ExecName() const { return eProduct2_->text().toStdString(); }
void ProductPage::SetExecName(const std::string& text) { eProduct2_->setText(QString::fromStdString(text)); }
std::string ProductPage::Version() const { return eProduct3_->text().toStdString(); }
void ProductPage::SetVersion(const std::string& text) { eProduct3_->setText(QString::fromStdString(text)); }
std::string ProductPage::DateStamp() const { return eProduct4_->text().toStdString(); }
void ProductPage::SetDateStamp(const std::string& text) { eProduct4_->setText(QString::fromStdString(text)); }
std::string ProductPage::SecurityStamp() const { return ssLabel_->text().toStdString(); }
void ProductPage::SetSecurityStamp(const std::string& text) { ssLabel_->setText(QString::fromStdString(text)); }
void ProductPage::SetBrowseFolder(const std::string& folder) { browseFolder_ = folder; }
void ProductPage::Generate() {}
void ProductPage::Browse() {}

}  // namespace vellum::manager
