#pragma once
// The deployment check's window: the check runs on a thread of its own (DeploymentJob) while a bar
// shows the files and bytes done and the table fills in row by row, each row's place on the
// server and what the check found, "ok" rows plain and every other row marked. Cancel stops it.
#include <QAbstractTableModel>
#include <QDialog>
#include <vector>

#include "deploy/DeploymentCheck.h"
#include "manager/pages/DeploymentJob.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace vellum::manager {

class DeploymentModel : public QAbstractTableModel {
public:
    enum Column { kFile, kResult, kLocation, kDetail, kColumns };

    using QAbstractTableModel::QAbstractTableModel;
    // Rows all finished.
    void SetRows(std::vector<vellum::deploy::DeploymentRow> rows);
    // Rows to come: shown with their file and location, their result still empty.
    void Plan(std::vector<vellum::deploy::DeploymentRow> rows);
    void Finish(std::size_t index, vellum::deploy::DeploymentRow row);
    // The rows finished so far, in order (all of them once the check is over).
    std::vector<vellum::deploy::DeploymentRow> Rows() const;
    std::size_t Pending() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<vellum::deploy::DeploymentRow> rows_;
    std::vector<bool> done_;
};

// A window of its own (not modal): the author can keep it open beside the server, and work on
// in the manager while the check runs.
class DeploymentWindow : public QDialog {
public:
    explicit DeploymentWindow(QWidget* parent = nullptr);
    // Starts a check (a running one is cancelled first) and shows its progress.
    void Start(const vellum::TInfoFiles& entries, vellum::deploy::DeploymentSetup setup);
    // Shows the rows of a check that is over.
    void SetRows(std::vector<vellum::deploy::DeploymentRow> rows);
    DeploymentModel& model() { return model_; }
    DeploymentJob& job() { return *job_; }

    // Escape cancels a running check and closes the window only when none runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowProgress();
    void Ended(bool cancelled);
    void Summarise();
    void FitColumns();

    DeploymentModel model_;
    DeploymentJob* job_;
    QLabel* summary_;
    QProgressBar* progress_;
    QTableView* table_;
    QPushButton* cancel_;
    QPushButton* close_;
};

}  // namespace vellum::manager
