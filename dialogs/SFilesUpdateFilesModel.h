#pragma once
// The update files list of the server file dialog: the files the dialog holds for the update
// (its own copy, written into the server information object only at Finish), one row each.
#include <QAbstractTableModel>
#include <vector>

#include "model/Enums.h"
#include "model/TvlServer.h"

namespace vellum::dialogs::sfiles {

class UpdateFilesModel : public QAbstractTableModel {
public:
    // The target folder's number and the sub-folder as stored are hidden columns of the list.
    enum Column { kFile, kTarget, kTargetDir, kSubDir, kSize, kColumns };
    // The target folders the list names by their tokens: every value of TvlTargetDir.
    static constexpr int kTargetTokens = static_cast<int>(TvlTargetDir::tdSystemDrive) + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void Clear();
    // `showTarget` false lists the file with empty target columns: a redirection lists the
    // address only.
    void Append(const vellum::TServerFile& file, bool showTarget);
    void Remove(int row);
    const vellum::TServerFiles& Files() const { return files_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString TargetText(int row) const;

    vellum::TServerFiles files_{nullptr};
    std::vector<bool> showTarget_;
};

}  // namespace vellum::dialogs::sfiles
