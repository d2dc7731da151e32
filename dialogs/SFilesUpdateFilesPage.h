#pragma once
// The server file dialog's update files page: the files that make up the update, where each one
// goes and its size.
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/SFilesUpdateFilesModel.h"
#include "platform/Prompter.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace vellum::dialogs::sfiles {

class LocationPage;

class UpdateFilesPage : public QWidget {
    Q_OBJECT
public:
    // `location` tells the server path, the method and the local folder the files are added from.
    // The file dialogs and refusals go through `prompter`.
    UpdateFilesPage(const LocationPage& location, platform::Prompter& prompter, QWidget* parent = nullptr);

    void Reset();
    void Load(const vellum::TServerFiles& files);
    void Fill(vellum::TServerFiles& files) const;
    void SetFileName(const QString& name);
    void FocusFirst();

    int RowCount() const { return model_.rowCount(); }
    // The file names listed, in order.
    std::vector<std::string> FileNames() const;
    // A redirection lists addresses: no target folder, no size.
    void SetRedirect(bool redirect);
    // The server folder can be browsed for " file:".
    void SetServerFolderBrowsable(bool browsable);

    // The size a file is listed with: its length in bytes, or -1 when it cannot be opened.
    static std::int64_t FileSizeOf(const std::string& path);

signals:
    // The user added a file, or deleted the last one.
    void fileAdded();
    void emptied();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::Prompter& prompter_;

    void CreateControls();
    void CreateList();
    void AddEntryRows(QGridLayout* grid);
    void AddListRow(QGridLayout* grid);
    void LayOut();
    void Connect();

    void PickServerFile();
    void SizeFromLocalFile();
    void AddClicked();
    void DeleteClicked();
    void ApplyFileTextRule();
    void ApplyListRule();
    void FitColumns();
    int SelectedRow() const;
    void SelectRow(int row);

    const LocationPage& location_;
    UpdateFilesModel model_;

    QLabel* fileName_ = nullptr;
    QLineEdit* fileEdit_ = nullptr;
    QPushButton* fileBrowse_ = nullptr;
    QLineEdit* sizeEdit_ = nullptr;
    QPushButton* sizeFromFile_ = nullptr;
    QLabel* targetLabel_ = nullptr;
    QComboBox* targetList_ = nullptr;
    QLabel* targetSlash_ = nullptr;
    QLineEdit* subDirEdit_ = nullptr;
    QTreeView* filesView_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
};

}  // namespace vellum::dialogs::sfiles
