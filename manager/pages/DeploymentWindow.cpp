/*
 * Shows a deployment check in a dialog. DeploymentModel keeps the rows with a done flag for each,
 * and DeploymentWindow wires a DeploymentJob's signals into it: planned resets the model to
 * pending rows, rowDone fills one in, progressed redraws the bar from the job's counters, and
 * finished or failed end the run and write the summary. SetRows shows the rows of a check that is
 * over without touching the job. Cancel, Escape and closing the window all cancel a running job.
 */
#include "manager/pages/DeploymentWindow.h"

#include <QBrush>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace vellum::manager {

using vellum::deploy::DeploymentRow;

namespace {

// The bar counts in thousandths so that a fraction shows: 300 of 1200 bytes gives 0.25 × 1000 =
// 250.
constexpr int kProgressSteps = 1000;

// "ok", "missing" and "differs" are the result; anything else is a reason, shown in the details
// so that the result column stays one word wide and the location stays in view.
bool IsWord(const DeploymentRow& row)
{
    // A row whose Ok() is false and whose status is neither constant is shown as "error" by
    // data(), with its status moved into the details.
    return row.Ok() || row.status == vellum::deploy::kMissing || row.status == vellum::deploy::kDiffers;
}

}  // namespace

// Every row is marked done, so data() shows results at once and Rows() returns them all; the reset
// makes attached views drop and re-read everything.
void DeploymentModel::SetRows(std::vector<DeploymentRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    done_.assign(rows_.size(), true);
    endResetModel();
}

// All rows start pending: data() greys them and shows only file and location, and Rows() skips
// them until Finish marks them. DeploymentWindow::Start passes an empty vector to clear the last
// check's table.
void DeploymentModel::Plan(std::vector<DeploymentRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    done_.assign(rows_.size(), false);
    endResetModel();
}

void DeploymentModel::Finish(std::size_t index, DeploymentRow row)
{
    // An index past the planned rows is ignored, so neither vector is read or written out of
    // range.
    if (index >= rows_.size())
        return;
    rows_[index] = std::move(row);
    done_[index] = true;
    const int at = static_cast<int>(index);
    // Only the changed row's cells, columns 0 to kColumns - 1, are repainted, not the whole table.
    emit dataChanged(this->index(at, 0), this->index(at, kColumns - 1));
}

std::vector<DeploymentRow> DeploymentModel::Rows() const
{
    // Order is kept and pending rows are skipped: with 10 planned and rows 0, 1 and 4 done, three
    // rows come back in that order.
    std::vector<DeploymentRow> finished;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (done_[i])
            finished.push_back(rows_[i]);
    return finished;
}

// Counts the flags still false; this is 0 after SetRows and equal to the row count just after
// Plan.
std::size_t DeploymentModel::Pending() const { return static_cast<std::size_t>(std::count(done_.begin(), done_.end(), false)); }

int DeploymentModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DeploymentModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant DeploymentModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const DeploymentRow& row = rows_[static_cast<std::size_t>(index.row())];
    // A pending row has no result yet, so only file and location are given, in the disabled text
    // colour.
    if (!done_[static_cast<std::size_t>(index.row())]) {
        // Still to come: where it will be fetched from, nothing found yet.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            if (index.column() == kFile)
                return QString::fromStdString(row.file);
            if (index.column() == kLocation)
                return QString::fromStdString(row.location);
        }
        if (role == Qt::ForegroundRole)
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case kFile:
            return QString::fromStdString(row.file);
        case kResult:
            // The result column holds only one word; any other status reads "error" and shows in
            // the details instead.
            return QString::fromStdString(IsWord(row) ? row.status : "error");
        case kLocation:
            return QString::fromStdString(row.location);
        case kDetail:
            if (IsWord(row))
                return QString::fromStdString(row.Details());
            // A status S with details D reads "S (D)"; with empty details the status alone is
            // shown.
            return QString::fromStdString(row.Details().empty() ? row.status : row.status + " (" + row.Details() + ")");
        default:
            return {};
        }
    }
    // Every row that is not Ok, whether a difference or an error, gets a dark red bold result; ok
    // rows keep the view's default look.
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
    // Titles follow the Column enum's order; sections outside 0 to kColumns - 1 get no title.
    static const char* const kTitles[kColumns] = {"File", "Result", "Location", "Details"};
    return section >= 0 && section < kColumns ? QVariant(QString(kTitles[section])) : QVariant();
}

DeploymentWindow::DeploymentWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("fmDeployment");
    setWindowTitle("Deployment Check");
    // The job is a child of the dialog and is destroyed with it; its destructor cancels a running
    // check and joins its threads.
    job_ = new DeploymentJob(this);
    summary_ = new QLabel(this);
    summary_->setObjectName("lblDeploymentSummary");
    summary_->setWordWrap(true);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("pbDeployment");
    progress_->setRange(0, kProgressSteps);
    progress_->setTextVisible(true);
    // The bar stays hidden until Start, so a window filled by SetRows shows none.
    progress_->hide();
    table_ = new QTableView(this);
    table_->setObjectName("tvDeployment");
    table_->setModel(&model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->setWordWrap(false);
    // Rows are one font line tall plus 6 pixels, because word wrap is off.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Close, this);
    cancel_ = buttons->button(QDialogButtonBox::Cancel);
    cancel_->setObjectName("btnDeploymentCancel");
    cancel_->setEnabled(false);
    cancel_->hide();  // shown while a check runs
    close_ = buttons->button(QDialogButtonBox::Close);
    close_->setObjectName("btnDeploymentClose");
    // The button calls the job directly; the job's Cancel emits finished(true), which reaches
    // Ended and hides the button again.
    connect(cancel_, &QPushButton::clicked, job_, &DeploymentJob::Cancel);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);

    // The table is refilled with pending rows, and columns are fitted to file and location names
    // before any result arrives.
    connect(job_, &DeploymentJob::planned, this, [this](const std::vector<DeploymentRow>& rows) {
        model_.Plan(rows);
        FitColumns();
    });
    connect(job_, &DeploymentJob::rowDone, this, [this](std::size_t index, const DeploymentRow& row) {
        model_.Finish(index, row);
        // The result is one word; a wider one than the column's title would be cut.
        table_->resizeColumnToContents(DeploymentModel::kResult);
        table_->setColumnWidth(DeploymentModel::kResult,
                               table_->columnWidth(DeploymentModel::kResult) + table_->fontMetrics().averageCharWidth());
    });
    connect(job_, &DeploymentJob::progressed, this, &DeploymentWindow::ShowProgress);
    // A normal end and a cancel both arrive here, with the flag telling which summary Ended
    // writes.
    connect(job_, &DeploymentJob::finished, this, &DeploymentWindow::Ended);
    connect(job_, &DeploymentJob::failed, this, [this](const std::string& reason) {
        // Ended runs first and writes Summarise's text, which the failure reason then replaces;
        // the other order would lose the reason.
        Ended(false);
        summary_->setText("The deployment check could not run: " + QString::fromStdString(reason));
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(summary_);
    layout->addWidget(progress_);
    layout->addWidget(table_, 1);
    layout->addWidget(buttons);
    resize(860, 340);
}

void DeploymentWindow::Start(const TInfoFiles& entries, vellum::deploy::DeploymentSetup setup)
{
    // Empties the table so that the last check's rows are gone before the new check's planned
    // signal refills it.
    model_.Plan({});
    summary_->setText("Fetching the deployed files from the server and comparing them with yours...");
    progress_->setValue(0);
    progress_->setFormat(QString());
    progress_->show();
    cancel_->setEnabled(true);
    cancel_->show();
    // Cancel is made the default button so that Enter stops the check while it runs.
    cancel_->setDefault(true);
    cancel_->setFocus();
    job_->Start(entries, std::move(setup));
}

void DeploymentWindow::ShowProgress()
{
    const DeploymentJob::Progress done = job_->progress();
    const QLocale locale;
    auto size = [&locale](std::uint64_t bytes) {
        // SI format counts in powers of 1000 with one decimal, so 1,500,000 bytes reads as 1.5 MB.
        return locale.formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeSIFormat);
    };
    progress_->setFormat(QString("%1 of %2 files, %3 of %4")
                             .arg(done.files)
                             .arg(done.filesTotal)
                             .arg(size(done.bytes), size(done.bytesTotal)));
    // Bytes move the bar; with nothing to read (only gaps on the publisher's side), the rows do.
    double part = 1.0;
    // Bytes above the total are clamped to a full bar. With no bytes planned, 3 of 4 files gives
    // 750; with neither bytes nor files planned, part stays 1.0 and the bar is full.
    if (done.bytesTotal > 0)
        part = static_cast<double>(std::min(done.bytes, done.bytesTotal)) / static_cast<double>(done.bytesTotal);
    else if (done.filesTotal > 0)
        part = static_cast<double>(done.files) / static_cast<double>(done.filesTotal);
    // The cast truncates, so 0.9996 × 1000 shows 999, not 1000.
    progress_->setValue(static_cast<int>(part * kProgressSteps));
}

void DeploymentWindow::Ended(bool cancelled)
{
    cancel_->setEnabled(false);
    cancel_->hide();
    close_->setDefault(true);
    close_->setFocus();
    FitColumns();
    if (!cancelled) {
        Summarise();
        return;
    }
    // Checked rows are the finished ones, set against all planned rows: 3 done out of 10, with 1
    // not Ok, reads "3 of 10 files checked, 1 of them".
    const std::vector<DeploymentRow> rows = model_.Rows();
    const auto bad = std::count_if(rows.begin(), rows.end(), [](const DeploymentRow& row) { return !row.Ok(); });
    summary_->setText(QString("Cancelled: %1 of %2 files checked, %3 of them not as they should be.")
                          .arg(rows.size())
                          .arg(static_cast<std::size_t>(model_.rowCount()))
                          .arg(bad));
}

void DeploymentWindow::SetRows(std::vector<DeploymentRow> rows)
{
    // No check runs for rows handed in whole, so the bar is hidden.
    progress_->hide();
    model_.SetRows(std::move(rows));
    Summarise();
    FitColumns();
}

void DeploymentWindow::Summarise()
{
    const std::vector<DeploymentRow> rows = model_.Rows();
    const auto bad = std::count_if(rows.begin(), rows.end(), [](const DeploymentRow& row) { return !row.Ok(); });
    // An empty list means nothing was planned, which is worded apart from an all-ok result.
    if (rows.empty())
        summary_->setText("The project lists no server information file: there is nothing to check.");
    else if (bad == 0)
        summary_->setText(QString("All %1 files on the server are the ones in your folders.").arg(rows.size()));
    else
        summary_->setText(QString("%1 of %2 files are not as they should be.").arg(bad).arg(rows.size()));
}

void DeploymentWindow::FitColumns()
{
    table_->resizeColumnsToContents();
    // The style sizes a column to its widest text to the pixel: room of one letter keeps the text
    // clear of the column's border.
    const int room = table_->fontMetrics().averageCharWidth();
    // The last column stretches to the view's edge, so the loop stops before it.
    for (int column = 0; column + 1 < DeploymentModel::kColumns; ++column)
        table_->setColumnWidth(column, table_->columnWidth(column) + room);
}

void DeploymentWindow::reject()
{
    // Escape only stops a running check; a second Escape, once none runs, closes the dialog.
    if (job_->Running())
        job_->Cancel();
    else
        QDialog::reject();
}

void DeploymentWindow::closeEvent(QCloseEvent* event)
{
    // Closing a dialog only hides it, so a running check is cancelled rather than left running
    // behind a hidden window; Cancel does nothing when none runs.
    job_->Cancel();
    QDialog::closeEvent(event);
}

}  // namespace vellum::manager
