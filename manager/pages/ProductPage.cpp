/*
 * Edits a product's title, executable name, version and date stamp, and shows a security stamp.
 * Every change of the executable-name field recomputes that stamp from SecurityStamp(), whether it
 * was typed, set by SetExecName, picked by Browse or cleared by Reset. Any field change emits
 * edited. SaveTo and LoadFrom move the title, name and stamp to and from a TvlClient. A stamp set
 * directly lasts only until the name next changes.
 */
#include "manager/pages/ProductPage.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "dialogs/NamedWidgets.h"
#include "manager/pages/SecurityStamp.h"
#include "model/TvlClient.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"

namespace vellum::manager {

namespace {

using gui::Q;
using gui::NewLabel;
using gui::NewEdit;

}  // namespace

// The file dialog for Browse goes through the stored prompter reference, so the prompter must
// outlive the page.
ProductPage::ProductPage(platform::Prompter& prompter, QWidget* parent)
    : QWidget(parent),
      prompter_(prompter),
      eProduct1_(NewEdit("eProduct1", this)),
      eProduct2_(NewEdit("eProduct2", this)),
      eProduct3_(NewEdit("eProduct3", this)),
      eProduct4_(NewEdit("eProduct4", this)),
      ssLabel_(NewLabel("ssLabel", "", this))
{
    auto* browse = new QToolButton(this);
    browse->setObjectName("SpeedButton1");
    browse->setArrowType(Qt::DownArrow);
    browse->setToolTip("Browse for the executable");

    auto* generate = new QPushButton("&Generate", this);
    generate->setObjectName("lvGenerate");

    // The stamp can be selected with the mouse so it can be copied, but it cannot be edited.
    ssLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = ssLabel_->font();
    mono.setBold(true);
    ssLabel_->setFont(mono);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setVerticalSpacing(10);
    grid->addWidget(NewLabel("lblAppTitle", "Application Title:", this), 0, 0);
    grid->addWidget(eProduct1_, 0, 1);
    grid->addWidget(NewLabel("lblExecName", "Executable Name:", this), 1, 0);
    grid->addWidget(eProduct2_, 1, 1);
    grid->addWidget(browse, 1, 2);
    grid->addWidget(NewLabel("lblVersion", "Version:", this), 2, 0);
    grid->addWidget(eProduct3_, 2, 1);
    grid->addWidget(NewLabel("lblDateStamp", "Date Stamp:", this), 3, 0);
    grid->addWidget(eProduct4_, 3, 1);
    grid->addWidget(generate, 3, 2);
    grid->addWidget(NewLabel("lblSecurityStamp", "Security Stamp:", this), 4, 0);
    grid->addWidget(ssLabel_, 4, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(5, 1);

    // Tab follows the rows: each field, then the button beside it.
    QWidget::setTabOrder(eProduct2_, browse);
    QWidget::setTabOrder(browse, eProduct3_);
    QWidget::setTabOrder(eProduct4_, generate);

    connect(eProduct1_, &QLineEdit::textChanged, this, &ProductPage::edited);
    // The stamp follows the name on every textChanged, including programmatic setText. This is how
    // SetExecName and Browse update it.
    connect(eProduct2_, &QLineEdit::textChanged, this, [this](const QString& name) {
        ssLabel_->setText(Q(manager::SecurityStamp(name.toStdString())));
        emit edited();
    });
    connect(eProduct3_, &QLineEdit::textChanged, this, &ProductPage::edited);
    connect(eProduct4_, &QLineEdit::textChanged, this, &ProductPage::edited);
    connect(generate, &QPushButton::clicked, this, &ProductPage::Generate);
    connect(browse, &QToolButton::clicked, this, &ProductPage::Browse);
}

// The label is cleared first. Clearing a non-empty name then fires textChanged, which writes the
// stamp of "". An already empty name fires nothing, so the label stays blank.
void ProductPage::Reset()
{
    ssLabel_->clear();
    eProduct1_->clear();
    eProduct2_->clear();  // a name that was there leaves the stamp of the empty name
    eProduct3_->clear();
    eProduct4_->clear();
}

// Version and date stamp are not written here; only title, file name and the shown stamp go into
// the client.
void ProductPage::SaveTo(vellum::TvlClient& client) const
{
    client.AppName = Title();
    client.AppFile = ExecName();
    client.SecurityCode = SecurityStamp();
}

// Only the stamp is taken from the client. Setting the executable name after this call replaces it
// with the computed stamp, so the order of calls matters.
void ProductPage::LoadFrom(const vellum::TvlClient& client) { SetSecurityStamp(client.SecurityCode); }

std::string ProductPage::Title() const { return eProduct1_->text().toStdString(); }
void ProductPage::SetTitle(const std::string& text) { eProduct1_->setText(Q(text)); }
std::string ProductPage::ExecName() const { return eProduct2_->text().toStdString(); }
void ProductPage::SetExecName(const std::string& text) { eProduct2_->setText(Q(text)); }
std::string ProductPage::Version() const { return eProduct3_->text().toStdString(); }
void ProductPage::SetVersion(const std::string& text) { eProduct3_->setText(Q(text)); }
std::string ProductPage::DateStamp() const { return eProduct4_->text().toStdString(); }
void ProductPage::SetDateStamp(const std::string& text) { eProduct4_->setText(Q(text)); }
std::string ProductPage::SecurityStamp() const { return ssLabel_->text().toStdString(); }
void ProductPage::SetSecurityStamp(const std::string& text) { ssLabel_->setText(Q(text)); }
void ProductPage::SetBrowseFolder(const std::string& folder) { browseFolder_ = folder; }

// For example, 5 March 2024 at 14:07:09 becomes "2024-03-05 14:07:09", with a 24-hour clock and
// zero-padded fields.
QString ProductPage::FormatDateStamp(const QDateTime& moment) { return moment.toString("yyyy-MM-dd HH:mm:ss"); }

void ProductPage::Generate()
{
    // The focus stays on the button, so that Tab goes on from there.
    eProduct4_->setText(FormatDateStamp(QDateTime::currentDateTime()));
}

void ProductPage::Browse()
{
    // The dialog starts in the folder set by SetBrowseFolder, or in the application folder while
    // that is empty.
    const auto chosen = prompter_.OpenFile(
        "Open", browseFolder_.empty() ? platform::AppDir() : browseFolder_, "Executable Files (*.exe);;All Files (*)");
    // A cancelled dialog changes nothing. Otherwise only the file name is kept, dropping the
    // folder, and setting it recomputes the stamp.
    if (chosen)
        eProduct2_->setText(QFileInfo(Q(*chosen)).fileName());
}

}  // namespace vellum::manager
