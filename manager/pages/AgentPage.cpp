#include "manager/pages/AgentPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>

#include "dialogs/NamedWidgets.h"
#include "dialogs/TfmCFiles.h"
#include "manager/pages/ProductPage.h"
#include "model/Scramble.h"
#include "model/TvlClient.h"
#include "platform/Prompter.h"

namespace vellum::manager {

namespace {

using gui::Q;
using gui::NewLabel;

}  // namespace

AgentPage::AgentPage(vellum::TvlClient& client, const ProductPage& product, DialogSource dialog,
                     QWidget* parent)
    : QWidget(parent), client_(client), product_(product), dialog_(std::move(dialog))
{
    auto* frame = new QGroupBox("Client Update Files", this);
    frame->setObjectName("HeaderView5");
    GridView1_ = new QTableWidget(0, 1, frame);
    GridView1_->setObjectName("GridView1");
    GridView1_->setHorizontalHeaderLabels({"Update Name"});
    GridView1_->horizontalHeader()->setStretchLastSection(true);
    GridView1_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    GridView1_->verticalHeader()->hide();
    GridView1_->verticalHeader()->setDefaultSectionSize(GridView1_->fontMetrics().height() + 4);
    GridView1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridView1_->setSelectionMode(QAbstractItemView::SingleSelection);
    GridView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridView1_->setTabKeyNavigation(false);  // Tab leaves the list; the arrows move in it
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(GridView1_);

    btnAdd_ = new QPushButton("&Add", this);
    btnAdd_->setObjectName("btnAddClientFile");
    btnEdit_ = new QPushButton("&Edit", this);
    btnEdit_->setObjectName("btnEditClientFile");
    btnDelete_ = new QPushButton("&Delete", this);
    btnDelete_->setObjectName("btnDeleteClientFile");
    EnableEntryButtons(false);

    // Details of the selected entry, read-only.
    eFiles_[0] = nullptr;
    for (int i = 1; i <= 7; ++i) {
        eFiles_[i] = new QLineEdit(this);
        eFiles_[i]->setObjectName(QString("eFiles%1").arg(i));
        eFiles_[i]->setEnabled(false);
    }
    eFiles_[6]->setEchoMode(QLineEdit::Password);
    eFiles_[4]->setMaximumWidth(60);
    eFiles_[2]->setMaximumWidth(60);
    cbFiles1_ = new QCheckBox(this);
    cbFiles1_->setObjectName("cbFiles1");
    cbFiles1_->setEnabled(false);
    lLogin_ = NewLabel("lLogin", "Requires login", this);
    lFiles5_ = NewLabel("lFiles5", "Username:", this);
    lFiles6_ = NewLabel("lFiles6", "Password:", this);
    auto stampLabel = [this](const char* name) {
        QLabel* stamp = NewLabel(name, "", this);
        QFont bold = stamp->font();
        bold.setBold(true);
        stamp->setFont(bold);
        // Shown, not edited: in the colour the style gives text that cannot be changed.
        QPalette shown = stamp->palette();
        shown.setColor(QPalette::WindowText, shown.color(QPalette::Disabled, QPalette::WindowText));
        stamp->setPalette(shown);
        return stamp;
    };
    eFiles8_ = stampLabel("eFiles8");
    eFiles9_ = stampLabel("eFiles9");
    QLabel* slashes = NewLabel("lSlashes", "//", this);
    QFont bold = slashes->font();
    bold.setBold(true);
    slashes->setFont(bold);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnAdd_);
    buttons->addWidget(btnEdit_);
    buttons->addWidget(btnDelete_);
    buttons->addStretch(1);

    auto* top = new QHBoxLayout;
    QLabel* filesLabel = NewLabel("lFiles1", "Files:", this);
    top->addWidget(filesLabel, 0, Qt::AlignTop);
    top->addWidget(frame, 1);
    top->addLayout(buttons);

    // Nested rows take the grid's spacing, which is the style's.
    auto* details = new QGridLayout;
    details->addWidget(NewLabel("lFiles2", "Description:", this), 0, 0);
    details->addWidget(eFiles_[1], 0, 1, 1, 5);
    details->addWidget(NewLabel("lFiles3", "Location:", this), 1, 0);
    auto* location = new QHBoxLayout;
    location->addWidget(eFiles_[2]);
    location->addWidget(slashes);
    location->addWidget(eFiles_[3], 1);
    details->addLayout(location, 1, 1, 1, 5);
    details->addWidget(NewLabel("lFiles4", "Port:", this), 2, 0);
    details->addWidget(eFiles_[4], 2, 1);
    details->addWidget(NewLabel("lFiles10", "Login:", this), 2, 2, Qt::AlignRight);
    auto* login = new QHBoxLayout;
    login->addWidget(cbFiles1_);
    login->addWidget(lLogin_, 1);
    details->addLayout(login, 2, 3, 1, 3);
    details->addWidget(lFiles5_, 3, 0);
    details->addWidget(eFiles_[5], 3, 1, 1, 2);
    details->addWidget(lFiles6_, 3, 3, Qt::AlignRight);
    details->addWidget(eFiles_[6], 3, 4, 1, 2);
    details->addWidget(NewLabel("lFiles7", "Version Control:", this), 4, 0);
    details->addWidget(eFiles_[7], 4, 1, 1, 2);
    details->addWidget(NewLabel("lFiles8", "Date Stamp:", this), 5, 0);
    details->addWidget(eFiles8_, 5, 1, 1, 2);
    details->addWidget(NewLabel("lFiles9", "Version:", this), 5, 3, Qt::AlignRight);
    details->addWidget(eFiles9_, 5, 4, 1, 2);
    details->setColumnStretch(2, 1);
    details->setColumnStretch(4, 1);

    // The list takes the height the details leave.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addLayout(top, 1);
    layout->addLayout(details);

    LoginRule();

    connect(GridView1_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            ShowDetails(row);
    });
    connect(GridView1_, &QTableWidget::cellDoubleClicked, this, [this]() {
        if (btnEdit_->isEnabled())
            Edit();
    });
    connect(btnAdd_, &QPushButton::clicked, this, &AgentPage::Add);
    connect(btnEdit_, &QPushButton::clicked, this, &AgentPage::Edit);
    connect(btnDelete_, &QPushButton::clicked, this, &AgentPage::Delete);
}

void AgentPage::Reset()
{
    client_.InfoFiles.Clear();
    GridView1_->setRowCount(0);
    EnableEntryButtons(false);
    ClearDetails();
}

void AgentPage::LoadFrom(const vellum::TvlClient& client)
{
    GridView1_->setRowCount(0);
    for (int i = 0; i < client.InfoFiles.Count(); ++i)
        AppendRow(client.InfoFiles.Item(i).FileName);
}

void AgentPage::OnShow()
{
    btnAdd_->setEnabled(!product_.ExecName().empty() && !product_.Version().empty() &&
                        !product_.DateStamp().empty());
    if (RowCount() == 0) {
        EnableEntryButtons(false);
        return;
    }
    EnableEntryButtons(true);
    GridView1_->setFocus();
    SelectRow(0);
}

void AgentPage::AppendRow(const std::string& fileName)
{
    const int row = GridView1_->rowCount();
    GridView1_->insertRow(row);
    GridView1_->setItem(row, 0, new QTableWidgetItem(Q(fileName)));
}

int AgentPage::RowCount() const { return GridView1_->rowCount(); }

std::string AgentPage::RowText(int row) const { return GridView1_->item(row, 0)->text().toStdString(); }

int AgentPage::SelectedRow() const { return GridView1_->currentRow(); }

void AgentPage::SelectRow(int row)
{
    GridView1_->setCurrentCell(row, 0);
    GridView1_->scrollToItem(GridView1_->item(row, 0));
    ShowDetails(row);
}

void AgentPage::EnableEntryButtons(bool on)
{
    btnEdit_->setEnabled(on);
    btnDelete_->setEnabled(on);
}

static dialogs::TfmCFiles::Product ProductOf(const ProductPage& page)
{
    return {page.ExecName(), page.Version(), page.DateStamp()};
}

void AgentPage::Add()
{
    if (!dialog_().Execute(client_, -1, ProductOf(product_)))
        return;
    const int row = client_.InfoFiles.Count() - 1;
    AppendRow(client_.InfoFiles.Item(row).FileName);
    GridView1_->setFocus();
    SelectRow(row);
    EnableEntryButtons(true);
    emit edited();
}

void AgentPage::Edit()
{
    const int row = SelectedRow();
    if (row < 0 || row >= client_.InfoFiles.Count())
        return;
    if (!dialog_().Execute(client_, row, ProductOf(product_)))
        return;
    GridView1_->setFocus();
    GridView1_->item(row, 0)->setText(Q(client_.InfoFiles.Item(row).FileName));
    SelectRow(row);
    emit edited();
}

void AgentPage::Delete()
{
    const int row = SelectedRow();
    if (row < 0 || row >= client_.InfoFiles.Count())
        return;
    const auto answer =
        platform::CurrentPrompter().Message(platform::MsgKind::Confirmation, "Vellum",
                                            "Are you sure you want to delete this Update file?",
                                            platform::MsgButtons::YesNo);
    if (answer != platform::MsgResult::Yes)
        return;
    client_.InfoFiles.Delete(row);
    GridView1_->removeRow(row);
    if (RowCount() == 0) {
        GridView1_->setCurrentCell(-1, -1);
        EnableEntryButtons(false);
        ClearDetails();
    } else {
        SelectRow(0);
    }
    emit modifiedAlways();
}

void AgentPage::ShowDetails(int row)
{
    if (row < 0 || row >= client_.InfoFiles.Count())
        return;
    const TInfoFile& entry = client_.InfoFiles.Item(row);
    eFiles_[1]->setText(Q(entry.FileDesc));
    eFiles_[2]->setText(Q(entry.URLPrefix));
    eFiles_[3]->setText(Q(entry.URL));
    eFiles_[4]->setText(QString::number(entry.Port));
    cbFiles1_->setChecked(entry.Login);
    eFiles_[5]->setText(Q(entry.UserName));
    eFiles_[6]->setText(Q(ScrambleText(entry.Password)));
    eFiles_[7]->setText(entry.VersionControl == TvlVersionControl::byVersion ? "Version Number" : "Date Stamp");
    eFiles8_->setText(Q(entry.VersionDate));
    eFiles9_->setText(Q(entry.VersionNumber));
    LoginRule();
}

void AgentPage::ClearDetails()
{
    for (int i = 1; i <= 7; ++i)
        eFiles_[i]->clear();
    eFiles8_->clear();
    eFiles9_->clear();
    cbFiles1_->setChecked(false);
    LoginRule();
}

void AgentPage::LoginRule()
{
    const bool on = cbFiles1_->isChecked();
    lLogin_->setEnabled(on);
    lFiles5_->setEnabled(on);
    lFiles6_->setEnabled(on);
}

}  // namespace vellum::manager
