#pragma once
// The deployment check's table: one row per fetched file, its place on the server and what the
// check found, "ok" rows plain and every other row marked.
#include <QAbstractTableModel>
#include <QDialog>
#include <vector>

#include "deploy/DeploymentCheck.h"

class QLabel;
class QTableView;

namespace vellum::manager {

class DeploymentModel : public QAbstractTableModel {
public:
    enum Column { kFile, kResult, kLocation, kDetail, kColumns };

    using QAbstractTableModel::QAbstractTableModel;
    void SetRows(std::vector<vellum::deploy::DeploymentRow> rows);
    const std::vector<vellum::deploy::DeploymentRow>& Rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<vellum::deploy::DeploymentRow> rows_;
};

// A window of its own (not modal): the author can keep it open beside the server.
class DeploymentWindow : public QDialog {
public:
    explicit DeploymentWindow(QWidget* parent = nullptr);
    void SetRows(std::vector<vellum::deploy::DeploymentRow> rows);
    DeploymentModel& model() { return model_; }

private:
    DeploymentModel model_;
    QLabel* summary_;
    QTableView* table_;
};

}  // namespace vellum::manager
