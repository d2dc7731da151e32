#pragma once
// Finish page: the deployment instructions, shown read-only with their bold runs; whether the
// project signs its updates; and the deployment check, whose table opens in a window of its own.
#include <QWidget>
#include <vector>

#include "deploy/DeploymentCheck.h"
#include "manager/pages/Instructions.h"

class QCheckBox;
class QPushButton;
class QTextEdit;

namespace vellum::manager {

class DeploymentWindow;

class FinishPage : public QWidget {
    Q_OBJECT
public:
    explicit FinishPage(QWidget* parent = nullptr);

    // Replaces the text shown by `lines`, one paragraph per line.
    void ShowInstructions(const std::vector<TextLine>& lines);
    void Clear();

    bool Signing() const;
    // Sets the box without telling signingChanged.
    void SetSigning(bool on);

    // Shows the rows of a deployment check in the deployment window (made at the first check).
    void ShowDeployment(const std::vector<vellum::deploy::DeploymentRow>& rows);
    DeploymentWindow* deploymentWindow() const { return deployment_; }

signals:
    void signingChanged(bool on);
    void checkDeploymentClicked();

private:
    QTextEdit* RichEdit1_;
    QCheckBox* cbSign_;
    QPushButton* btnCheckDeployment_;
    DeploymentWindow* deployment_ = nullptr;
};

}  // namespace vellum::manager
