/*
 * Holds the dialog's copy of the update files as a flat table, one row per TServerFile, with a
 * parallel flag per row that says whether its target columns are filled. Clear, Append and Remove
 * change files_ and showTarget_ together inside Qt's reset, insert and remove brackets, so that
 * attached views follow each change. data serves display text, right alignment for the size, and
 * tooltips. The visible target column joins the folder token and the trimmed sub-folder through
 * TargetText, while two further columns carry the stored folder number and the raw sub-folder.
 */
#include "dialogs/SFilesUpdateFilesModel.h"

#include <string>

#include "model/Enums.h"
#include "model/Text.h"

namespace vellum::dialogs::sfiles {

namespace {

// A folder number beyond the list's tokens is shown as the first one, and kept as it is.
std::string TokenText(TvlTargetDir dir)
{
    const int index = static_cast<int>(dir);
    // A negative number counts as beyond the list as well. For example, -1 and kTargetTokens both
    // show the token of folder 0.
    const bool listed = index >= 0 && index < UpdateFilesModel::kTargetTokens;
    return std::string(TargetDirDisplayToken(static_cast<TvlTargetDir>(listed ? index : 0)));
}

}  // namespace

void UpdateFilesModel::Clear()
{
    // Both containers are emptied inside one reset, so a view never sees them disagree about the
    // row count.
    beginResetModel();
    files_.Clear();
    showTarget_.clear();
    endResetModel();
}

void UpdateFilesModel::Append(const TServerFile& file, bool showTarget)
{
    // The new row's index is the old count, so the file always goes at the end.
    const int row = files_.Count();
    beginInsertRows({}, row, row);
    files_.Add().CopyFrom(file);
    showTarget_.push_back(showTarget);
    endInsertRows();
}

void UpdateFilesModel::Remove(int row)
{
    // A row out of range is ignored without notice.
    if (row < 0 || row >= files_.Count())
        return;
    beginRemoveRows({}, row, row);
    files_.Delete(row);
    // The flag is erased at the same index, which keeps showTarget_ parallel to files_.
    showTarget_.erase(showTarget_.begin() + row);
    endRemoveRows();
}

// A flat table: only the invisible root has rows, so any valid parent gets none.
int UpdateFilesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : files_.Count(); }

int UpdateFilesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

// The target as the list shows it: the token, then " /" and the sub-folder when there is one.
QString UpdateFilesModel::TargetText(int row) const
{
    const TServerFile& file = files_.Item(row);
    const std::string sub = TrimText(file.SubDir);
    // A sub-folder " bin " gives the token, then " /bin". A blank sub-folder adds nothing after
    // the token.
    return QString::fromStdString(TrimText(TokenText(file.TargetDir)) + (sub.empty() ? "" : " /" + sub));
}

QVariant UpdateFilesModel::data(const QModelIndex& index, int role) const
{
    // Stale indexes past the end return nothing, which also keeps the showTarget_ lookup below in
    // range.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TServerFile& file = files_.Item(index.row());
    const bool target = showTarget_[static_cast<std::size_t>(index.row())];
    if (role == Qt::TextAlignmentRole && index.column() == kSize)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole) {
        // A text too long for its column loses its middle: the tooltip shows it whole.
        if (index.column() == kFile)
            return QString::fromStdString(file.FileName);
        if (index.column() == kTarget && target)
            return TargetText(index.row());
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case kFile:
        return QString::fromStdString(file.FileName);
    case kTarget:
        return target ? TargetText(index.row()) : QString();
    case kTargetDir:
        // The raw enum number, not clamped as TokenText clamps it.
        return QString::number(static_cast<int>(file.TargetDir));
    case kSubDir:
        return QString::fromStdString(file.SubDir);
    case kSize:
        return QString::number(file.FileSize);
    default:
        return {};
    }
}

QVariant UpdateFilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Captions follow the order of the Column enum, one per column.
    static const char* const captions[kColumns] = {"Files", "Target Directory", "TargetDir", "SubDir", "FileSize"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
        return {};
    return QString(captions[section]);
}

}  // namespace vellum::dialogs::sfiles
