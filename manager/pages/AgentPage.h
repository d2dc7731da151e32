#pragma once
// Agent page: the update-information entries of the client configuration, a read-only view of
// the selected one, and Add / Edit / Delete through the client file setup dialog.
#include <QWidget>
#include <functional>
#include <string>

#include "manager/pages/EntryList.h"
#include "platform/Prompter.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace vellum {
class TvlClient;
}
namespace vellum::dialogs {
class TfmCFiles;
}

namespace vellum::manager {

class ProductPage;

class AgentPage : public QWidget {
    Q_OBJECT
public:
    // `client` holds the entries; `product` gives the name, version and date stamp a new or
    // edited entry takes; `dialog` gives the one client file setup dialog of the program, which
    // is built only when first asked for.
    using DialogSource = std::function<vellum::dialogs::TfmCFiles&()>;
    // Its questions go through `prompter`.
    AgentPage(platform::Prompter& prompter, vellum::TvlClient& client, const ProductPage& product, DialogSource dialog,
              QWidget* parent = nullptr);

    // Empties the list, the entries of the client and the details.
    void Reset();
    // (Nothing to save: the entries live in the client.) The rows show the entries again, after
    // they were read or changed elsewhere; `client` is the page's own.
    void LoadFrom(const vellum::TvlClient& client);

    // Entering the page: Add only with executable name, version and date stamp all non-empty;
    // Edit and Delete only with entries, the first one then selected.
    void OnShow();

    int RowCount() const;
    std::string RowText(int row) const;

    // Add opens the client file setup dialog for a new entry, Edit for the selected one (also a
    // double click on the list); Delete asks first.
    void Add();
    void Edit();
    void Delete();

signals:
    void edited();
    void modifiedAlways();

private:
    platform::Prompter& prompter_;

    QGroupBox* CreateList();
    void CreateDetails();
    QGridLayout* NewDetailsGrid();
    void LayOut(QGroupBox* list);
    void Connect();

    void ShowDetails(int row);
    void ClearDetails();
    void LoginRule();

    void EnableEntryButtons(bool on);
    int SelectedRow() const;
    void SelectRow(int row);

    vellum::TvlClient& client_;
    const ProductPage& product_;
    DialogSource dialog_;
    InfoFilesModel model_;

    QTableView* entriesView_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;

    // The selected entry, shown, not edited.
    QLineEdit* descriptionEdit_ = nullptr;
    QLineEdit* prefixEdit_ = nullptr;
    QLineEdit* addressEdit_ = nullptr;
    QLineEdit* portEdit_ = nullptr;
    QCheckBox* loginBox_ = nullptr;
    QLabel* loginLabel_ = nullptr;
    QLabel* userLabel_ = nullptr;
    QLineEdit* userEdit_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QLineEdit* versionControlEdit_ = nullptr;
    QLabel* dateStampLabel_ = nullptr;
    QLabel* versionLabel_ = nullptr;
};

}  // namespace vellum::manager
