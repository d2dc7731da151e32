#include "manager/pages/DeploymentWindow.h"

#include <QBrush>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace vellum::manager {

using vellum::deploy::DeploymentRow;

namespace {

// "ok", "missing" and "differs" are the result; anything else is a reason, shown in the details
// so that the result column stays one word wide and the location stays in view.
bool IsWord(const DeploymentRow& row)
{
    return row.Ok() || row.status == vellum::deploy::kMissing || row.status == vellum::deploy::kDiffers;
}

}  // namespace

void DeploymentModel::SetRows(std::vector<DeploymentRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int DeploymentModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DeploymentModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant DeploymentModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const DeploymentRow& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case kFile:
            return QString::fromStdString(row.file);
        case kResult:
            return QString::fromStdString(IsWord(row) ? row.status : "error");
        case kLocation:
            return QString::fromStdString(row.location);
        case kDetail:
            if (IsWord(row))
                return QString::fromStdString(row.detail);
            return QString::fromStdString(row.detail.empty() ? row.status : row.status + " (" + row.detail + ")");
        default:
            return {};
        }
    }
    if (role == Qt::ForegroundRole && index.column() == kResult && !row.Ok())
        return QBrush(QColor(0xb0, 0x00, 0x20));
    if (role == Qt::FontRole && index.column() == kResult && !row.Ok()) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

QVariant DeploymentModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const kTitles[kColumns] = {"File", "Result", "Location", "Details"};
    return section >= 0 && section < kColumns ? QVariant(QString(kTitles[section])) : QVariant();
}

DeploymentWindow::DeploymentWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("fmDeployment");
    setWindowTitle("Deployment Check");
    summary_ = new QLabel(this);
    summary_->setObjectName("lblDeploymentSummary");
    summary_->setWordWrap(true);
    table_ = new QTableView(this);
    table_->setObjectName("tvDeployment");
    table_->setModel(&model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->setWordWrap(false);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName("btnDeploymentClose");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(summary_);
    layout->addWidget(table_, 1);
    layout->addWidget(buttons);
    resize(860, 340);
}

void DeploymentWindow::SetRows(std::vector<DeploymentRow> rows)
{
    const auto bad = std::count_if(rows.begin(), rows.end(), [](const DeploymentRow& row) { return !row.Ok(); });
    if (rows.empty())
        summary_->setText("The project lists no server information file: there is nothing to check.");
    else if (bad == 0)
        summary_->setText(QString("All %1 files on the server are the ones in your folders.").arg(rows.size()));
    else
        summary_->setText(QString("%1 of %2 files are not as they should be.").arg(bad).arg(rows.size()));
    model_.SetRows(std::move(rows));
    table_->resizeColumnsToContents();
    // The style sizes a column to its widest text to the pixel: room of one letter keeps the text
    // clear of the column's border.
    const int room = table_->fontMetrics().averageCharWidth();
    for (int column = 0; column + 1 < DeploymentModel::kColumns; ++column)
        table_->setColumnWidth(column, table_->columnWidth(column) + room);
}

}  // namespace vellum::manager
