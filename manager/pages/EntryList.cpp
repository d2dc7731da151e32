/*
 * Provides the models and the view factory for entry lists. InfoFilesModel reads file names
 * straight from a TInfoFiles it holds by reference, with no copy, so its owner must tell it of
 * changes. EntryNamesModel is a plain string list. Both give column 0 the same caption through
 * Caption, and NewEntryList builds the read-only single-selection table over either model.
 */
#include "manager/pages/EntryList.h"

#include <QHeaderView>
#include <QTableView>

#include "model/TvlClient.h"

namespace vellum::manager {

namespace {

constexpr const char* kCaption = "Update Name";

QVariant Caption(int section, Qt::Orientation orientation, int role)
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QString(kCaption);
    return {};
}

}  // namespace

// Only a reference is stored, so the collection must outlive the model.
InfoFilesModel::InfoFilesModel(TInfoFiles& entries, QObject* parent) : QAbstractListModel(parent), entries_(entries) {}

void InfoFilesModel::Reload()
{
    // Nothing sits between begin and end because the data lives in entries_; the reset alone makes
    // views re-read rowCount and data after outside changes.
    beginResetModel();
    endResetModel();
}

void InfoFilesModel::RowChanged(int row)
{
    // The list has one column, so the changed range begins and ends at the same index.
    const QModelIndex changed = index(row, 0);
    emit dataChanged(changed, changed);
}

void InfoFilesModel::Remove(int row)
{
    // Rows out of range are ignored. Delete sits between beginRemoveRows and endRemoveRows so that
    // views see the row count before and after the removal.
    if (row < 0 || row >= entries_.Count())
        return;
    beginRemoveRows({}, row, row);
    entries_.Delete(row);
    endRemoveRows();
}

int InfoFilesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : entries_.Count(); }

QVariant InfoFilesModel::data(const QModelIndex& index, int role) const
{
    // Only the display role is served, giving the entry's FileName as the row's text.
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    return QString::fromStdString(entries_.Item(index.row()).FileName);
}

QVariant InfoFilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return Caption(section, orientation, role);
}

QVariant EntryNamesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return Caption(section, orientation, role);
}

QTableView* NewEntryList(const char* name, QAbstractItemModel* model, QWidget* parent)
{
    auto* list = new QTableView(parent);
    list->setObjectName(name);
    list->setModel(model);
    list->horizontalHeader()->setStretchLastSection(true);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->verticalHeader()->hide();
    // Rows are one font line tall plus 4 pixels.
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With Tab navigation off, Tab moves focus out of the list and only the arrows move between
    // rows.
    list->setTabKeyNavigation(false);
    return list;
}

}  // namespace vellum::manager
