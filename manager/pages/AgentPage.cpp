/*
 * Presents a Qt page for the update-information entries held in the client's InfoFiles. It lists
 * them through an InfoFilesModel and shows the selected one in disabled fields. Add and Edit hand
 * the client to the dialog from dialog_, which changes the entries there. The page then calls
 * Reload or RowChanged so the rows match, selects the row and refills the details from the client.
 * Delete removes a row through the model after a Yes from prompter_. Edit and Delete are enabled
 * only while entries exist. Changes are reported by edited after the dialog and modifiedAlways
 * after a delete.
 */
#include "manager/pages/AgentPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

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

QLineEdit* NewDetail(const char* name, QWidget* parent)
{
    QLineEdit* edit = gui::NewEdit(name, parent);
    // The fields only display the entry: changes are made through the dialog alone.
    edit->setEnabled(false);
    return edit;
}

// A value shown bold, in the colour the style gives text that cannot be changed.
QLabel* NewStamp(const char* name, QWidget* parent)
{
    QLabel* stamp = NewLabel(name, "", parent);
    QFont bold = stamp->font();
    bold.setBold(true);
    stamp->setFont(bold);
    QPalette shown = stamp->palette();
    // The colour comes from the palette's Disabled group, so the stamp matches the disabled edits
    // while the label itself stays enabled.
    shown.setColor(QPalette::WindowText, shown.color(QPalette::Disabled, QPalette::WindowText));
    stamp->setPalette(shown);
    return stamp;
}

}  // namespace

AgentPage::AgentPage(platform::Prompter& prompter, vellum::TvlClient& client, const ProductPage& product,
                     DialogSource dialog, QWidget* parent)
    : QWidget(parent), prompter_(prompter), client_(client), product_(product), dialog_(std::move(dialog)),
      model_(client.InfoFiles)
{
    QGroupBox* list = CreateList();
    CreateDetails();
    LayOut(list);
    // No entry is shown yet, so the unchecked box leaves the login, username and password labels
    // disabled.
    LoginRule();
    // Connections come last because they need the list view, its selection model and the buttons
    // created above.
    Connect();
}

QGroupBox* AgentPage::CreateList()
{
    auto* frame = new QGroupBox("Client Update Files", this);
    frame->setObjectName("HeaderView5");
    entriesView_ = NewEntryList("GridView1", &model_, frame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(entriesView_);

    addButton_ = new QPushButton("&Add", this);
    addButton_->setObjectName("btnAddClientFile");
    editButton_ = new QPushButton("&Edit", this);
    editButton_->setObjectName("btnEditClientFile");
    deleteButton_ = new QPushButton("&Delete", this);
    deleteButton_->setObjectName("btnDeleteClientFile");
    // Edit and Delete start off; OnShow and Add turn them on once rows exist.
    EnableEntryButtons(false);
    return frame;
}

void AgentPage::CreateDetails()
{
    descriptionEdit_ = NewDetail("eFiles1", this);
    prefixEdit_ = NewDetail("eFiles2", this);
    prefixEdit_->setMaximumWidth(60);
    addressEdit_ = NewDetail("eFiles3", this);
    portEdit_ = NewDetail("eFiles4", this);
    portEdit_->setMaximumWidth(60);
    userEdit_ = NewDetail("eFiles5", this);
    passwordEdit_ = NewDetail("eFiles6", this);
    passwordEdit_->setEchoMode(QLineEdit::Password);
    versionControlEdit_ = NewDetail("eFiles7", this);
    loginBox_ = new QCheckBox(this);
    loginBox_->setObjectName("cbFiles1");
    // The box only reports the entry's login flag and cannot be toggled.
    loginBox_->setEnabled(false);
    loginLabel_ = NewLabel("lLogin", "Requires login", this);
    userLabel_ = NewLabel("lFiles5", "Username:", this);
    passwordLabel_ = NewLabel("lFiles6", "Password:", this);
    dateStampLabel_ = NewStamp("eFiles8", this);
    versionLabel_ = NewStamp("eFiles9", this);
}

// Nested rows take the grid's spacing, which is the style's.
QGridLayout* AgentPage::NewDetailsGrid()
{
    auto* details = new QGridLayout;
    details->addWidget(NewLabel("lFiles2", "Description:", this), 0, 0);
    details->addWidget(descriptionEdit_, 0, 1, 1, 5);
    details->addWidget(NewLabel("lFiles3", "Location:", this), 1, 0);
    auto* location = new QHBoxLayout;
    location->addWidget(prefixEdit_);
    QLabel* slashes = NewLabel("lSlashes", "//", this);
    QFont bold = slashes->font();
    bold.setBold(true);
    slashes->setFont(bold);
    location->addWidget(slashes);
    location->addWidget(addressEdit_, 1);
    details->addLayout(location, 1, 1, 1, 5);
    details->addWidget(NewLabel("lFiles4", "Port:", this), 2, 0);
    details->addWidget(portEdit_, 2, 1);
    details->addWidget(NewLabel("lFiles10", "Login:", this), 2, 2, Qt::AlignRight);
    auto* login = new QHBoxLayout;
    login->addWidget(loginBox_);
    login->addWidget(loginLabel_, 1);
    details->addLayout(login, 2, 3, 1, 3);
    details->addWidget(userLabel_, 3, 0);
    details->addWidget(userEdit_, 3, 1, 1, 2);
    details->addWidget(passwordLabel_, 3, 3, Qt::AlignRight);
    details->addWidget(passwordEdit_, 3, 4, 1, 2);
    details->addWidget(NewLabel("lFiles7", "Version Control:", this), 4, 0);
    details->addWidget(versionControlEdit_, 4, 1, 1, 2);
    details->addWidget(NewLabel("lFiles8", "Date Stamp:", this), 5, 0);
    details->addWidget(dateStampLabel_, 5, 1, 1, 2);
    details->addWidget(NewLabel("lFiles9", "Version:", this), 5, 3, Qt::AlignRight);
    details->addWidget(versionLabel_, 5, 4, 1, 2);
    // Columns 2 and 4 take the spare width, so the label columns keep their natural size.
    details->setColumnStretch(2, 1);
    details->setColumnStretch(4, 1);
    return details;
}

// The list with its buttons above the details.
void AgentPage::LayOut(QGroupBox* list)
{
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(addButton_);
    buttons->addWidget(editButton_);
    buttons->addWidget(deleteButton_);
    buttons->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(NewLabel("lFiles1", "Files:", this), 0, Qt::AlignTop);
    top->addWidget(list, 1);
    top->addLayout(buttons);

    // The list takes the height the details leave.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    // Only the top row has a stretch factor, so the list grows with the page while the details
    // grid keeps its height.
    layout->addLayout(top, 1);
    layout->addLayout(NewDetailsGrid());
}

void AgentPage::Connect()
{
    connect(entriesView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Clearing the current index, as Delete does when the list empties, reports row
                // -1, which is skipped here.
                if (current.row() >= 0)
                    ShowDetails(current.row());
            });
    connect(entriesView_, &QTableView::doubleClicked, this, [this]() {
        // A double click opens the dialog only when Edit is enabled, that is, when entries exist.
        if (editButton_->isEnabled())
            Edit();
    });
    connect(addButton_, &QPushButton::clicked, this, &AgentPage::Add);
    connect(editButton_, &QPushButton::clicked, this, &AgentPage::Edit);
    connect(deleteButton_, &QPushButton::clicked, this, &AgentPage::Delete);
}

void AgentPage::Reset()
{
    // The client's entries are cleared first, so the following Reload leaves the list empty.
    client_.InfoFiles.Clear();
    model_.Reload();
    EnableEntryButtons(false);
    ClearDetails();
}

void AgentPage::LoadFrom(const vellum::TvlClient&) { model_.Reload(); }

void AgentPage::OnShow()
{
    // A new entry takes the product's name, version and date stamp, so any one of them empty, e.g.
    // no date stamp yet, disables Add.
    addButton_->setEnabled(!product_.ExecName().empty() && !product_.Version().empty() &&
                           !product_.DateStamp().empty());
    if (RowCount() == 0) {
        EnableEntryButtons(false);
        return;
    }
    EnableEntryButtons(true);
    entriesView_->setFocus();
    // Each time the page is entered, the first row is selected, whatever was selected before.
    SelectRow(0);
}

int AgentPage::RowCount() const { return model_.rowCount(); }

std::string AgentPage::RowText(int row) const { return model_.index(row, 0).data().toString().toStdString(); }

// This is -1 when the view has no current index.
int AgentPage::SelectedRow() const { return entriesView_->currentIndex().row(); }

void AgentPage::SelectRow(int row)
{
    const QModelIndex index = model_.index(row, 0);
    entriesView_->setCurrentIndex(index);
    entriesView_->scrollTo(index);
    // setCurrentIndex fires currentChanged only when the index moves, so this call also refreshes
    // the details when the same row is selected again, e.g. after Edit.
    ShowDetails(row);
}

void AgentPage::EnableEntryButtons(bool on)
{
    editButton_->setEnabled(on);
    deleteButton_->setEnabled(on);
}

static dialogs::TfmCFiles::Product ProductOf(const ProductPage& page)
{
    return {page.ExecName(), page.Version(), page.DateStamp()};
}

void AgentPage::Add()
{
    // Row -1 asks the dialog for a new entry; a false return leaves the list unchanged.
    if (!dialog_().Execute(client_, -1, ProductOf(product_)))
        return;
    // The new entry is taken to be the last one, e.g. with 3 entries after the dialog it is row 2;
    // Reload runs before SelectRow so that row exists in the model.
    const int row = client_.InfoFiles.Count() - 1;
    model_.Reload();
    entriesView_->setFocus();
    SelectRow(row);
    EnableEntryButtons(true);
    emit edited();
}

void AgentPage::Edit()
{
    const int row = SelectedRow();
    // This guards against having no selection (-1) and against a row beyond the client's entries.
    if (row < 0 || row >= client_.InfoFiles.Count())
        return;
    if (!dialog_().Execute(client_, row, ProductOf(product_)))
        return;
    entriesView_->setFocus();
    // Only this row is refreshed, since editing neither adds nor removes entries.
    model_.RowChanged(row);
    SelectRow(row);
    emit edited();
}

void AgentPage::Delete()
{
    const int row = SelectedRow();
    if (row < 0 || row >= client_.InfoFiles.Count())
        return;
    const auto answer =
        prompter_.Message(platform::MsgKind::Confirmation, "Vellum",
                                            "Are you sure you want to delete this Update file?",
                                            platform::MsgButtons::YesNo);
    // Any answer but Yes, e.g. No or a closed box, keeps the entry.
    if (answer != platform::MsgResult::Yes)
        return;
    model_.Remove(row);
    // An empty list clears the selection, buttons and details; otherwise the first row is
    // selected, e.g. deleting row 2 of 3 selects row 0.
    if (RowCount() == 0) {
        entriesView_->setCurrentIndex({});
        EnableEntryButtons(false);
        ClearDetails();
    } else {
        SelectRow(0);
    }
    emit modifiedAlways();
}

void AgentPage::ShowDetails(int row)
{
    // Out-of-range rows, such as -1 from an empty view, leave the details as they are.
    if (row < 0 || row >= client_.InfoFiles.Count())
        return;
    const TInfoFile& entry = client_.InfoFiles.Item(row);
    descriptionEdit_->setText(Q(entry.FileDesc));
    prefixEdit_->setText(Q(entry.URLPrefix));
    addressEdit_->setText(Q(entry.URL));
    portEdit_->setText(QString::number(entry.Port));
    loginBox_->setChecked(entry.Login);
    userEdit_->setText(Q(entry.UserName));
    passwordEdit_->setText(Q(ScrambleText(entry.Password)));
    // Any version control other than byVersion is shown as "Date Stamp".
    versionControlEdit_->setText(entry.VersionControl == TvlVersionControl::byVersion ? "Version Number" : "Date Stamp");
    dateStampLabel_->setText(Q(entry.VersionDate));
    versionLabel_->setText(Q(entry.VersionNumber));
    // This runs after the box takes the entry's flag, so the labels follow that entry.
    LoginRule();
}

void AgentPage::ClearDetails()
{
    for (QLineEdit* detail : {descriptionEdit_, prefixEdit_, addressEdit_, portEdit_, userEdit_, passwordEdit_,
                              versionControlEdit_})
        detail->clear();
    dateStampLabel_->clear();
    versionLabel_->clear();
    loginBox_->setChecked(false);
    // The box is now unchecked, so the three login labels become disabled.
    LoginRule();
}

void AgentPage::LoginRule()
{
    // Only the labels follow the box; the user and password edits stay disabled in every case.
    const bool on = loginBox_->isChecked();
    loginLabel_->setEnabled(on);
    userLabel_->setEnabled(on);
    passwordLabel_->setEnabled(on);
}

}  // namespace vellum::manager
