#pragma once
// Finish page: the deployment instructions, shown read-only with their bold runs; whether the
// project signs its updates; each signed release's rollout (RolloutPanel.h); and the deployment
// check, whose table opens in a window of its own.
#include <QWidget>
#include <vector>

#include "deploy/DeploymentCheck.h"
#include "manager/pages/Instructions.h"

class QCheckBox;
class QPushButton;
class QTextEdit;

namespace vellum::platform {
class Prompter;
}

namespace vellum::manager {

class DeploymentWindow;
class RolloutPanel;

class FinishPage : public QWidget {
    Q_OBJECT
public:
    // The rollout box's errors are shown through `prompter`.
    explicit FinishPage(platform::Prompter& prompter, QWidget* parent = nullptr);

    // Replaces the text shown by `lines`, one paragraph per line.
    void ShowInstructions(const std::vector<TextLine>& lines);
    void Clear();

    bool Signing() const;
    // Sets the box without telling signingChanged.
    void SetSigning(bool on);
    // Whether entries on offline media (file:) refuse an expired timestamp; sets the box without
    // telling mediaExpiryChanged.
    bool MediaExpiry() const;
    void SetMediaExpiry(bool on);

    // Starts a deployment check of `entries` in the deployment window (made at the first check)
    // and shows the window; the check runs on while the manager is used.
    void StartDeployment(const vellum::TInfoFiles& entries, vellum::deploy::DeploymentSetup setup);
    DeploymentWindow* deploymentWindow() const { return deployment_; }

    RolloutPanel& Rollout() const { return *rollout_; }

signals:
    void signingChanged(bool on);
    void mediaExpiryChanged(bool on);
    void checkDeploymentClicked();

private:
    QTextEdit* RichEdit1_;
    QCheckBox* cbSign_;
    QCheckBox* cbMediaExpiry_;
    QPushButton* btnCheckDeployment_;
    RolloutPanel* rollout_;
    DeploymentWindow* deployment_ = nullptr;
};

}  // namespace vellum::manager
