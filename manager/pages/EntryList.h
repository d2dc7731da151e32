#pragma once
// The lists of update entries the Agent and Server Files pages show: one column, "Update Name",
// a row per entry of the client configuration.
#include <QAbstractListModel>
#include <QStringListModel>

class QTableView;
class QWidget;

namespace vellum {
class TInfoFiles;
}

namespace vellum::manager {

// The entries of a client configuration, by file name, read from the collection itself. The
// collection is changed by its owner: Reload after entries were added or replaced elsewhere,
// RowChanged after one was edited; Remove deletes an entry through the model.
class InfoFilesModel : public QAbstractListModel {
public:
    explicit InfoFilesModel(vellum::TInfoFiles& entries, QObject* parent = nullptr);

    void Reload();
    void RowChanged(int row);
    void Remove(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    vellum::TInfoFiles& entries_;
};

// Entry names as given, under the same caption.
class EntryNamesModel : public QStringListModel {
public:
    using QStringListModel::QStringListModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

// The read-only list over `model`: whole rows selected one at a time; Tab leaves it and the
// arrows move in it.
QTableView* NewEntryList(const char* name, QAbstractItemModel* model, QWidget* parent);

}  // namespace vellum::manager
