#pragma once
// Agent page: the update-information entries of the client configuration, a read-only view of
// the selected one, and Add / Edit / Delete through the client file setup dialog.
#include <QWidget>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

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
    AgentPage(vellum::TvlClient& client, const ProductPage& product, DialogSource dialog, QWidget* parent = nullptr);

    // Empties the list, the entries of the client and the details.
    void Reset();
    // (Nothing to save: the entries live in the client.) One row per entry of `client`, in order.
    void LoadFrom(const vellum::TvlClient& client);

    // Entering the page: Add only with executable name, version and date stamp all non-empty;
    // Edit and Delete only with entries, the first one then selected.
    void OnShow();

    void AppendRow(const std::string& fileName);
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
    void ShowDetails(int row);
    void ClearDetails();
    void LoginRule();

    void EnableEntryButtons(bool on);
    int SelectedRow() const;
    void SelectRow(int row);

    vellum::TvlClient& client_;
    const ProductPage& product_;
    DialogSource dialog_;

    QTableWidget* GridView1_;
    QPushButton* btnAdd_;
    QPushButton* btnEdit_;
    QPushButton* btnDelete_;
    QLineEdit* eFiles_[8];  // eFiles1 ... eFiles7 (index 0 unused)
    QCheckBox* cbFiles1_;
    QLabel* lLogin_;
    QLabel* lFiles5_;
    QLabel* lFiles6_;
    QLabel* eFiles8_;
    QLabel* eFiles9_;
};

}  // namespace vellum::manager
