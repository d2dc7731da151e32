#pragma once
// The Finish page's rollout box: for the update chosen in it, the share of installations its
// signed release is offered to and whether it is halted, as its signature file says; Set changes
// the share, Halt stops the release (Resume lets it go on), each by signing the release again with
// the project's key.
#include <QGroupBox>
#include <string>
#include <vector>

#include "deploy/ReleaseRollout.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace vellum::platform {
class Prompter;
}

namespace vellum::manager {

class RolloutPanel : public QGroupBox {
    Q_OBJECT
public:
    // Errors are shown through `prompter`.
    explicit RolloutPanel(platform::Prompter& prompter, QWidget* parent = nullptr);

    // The updates to choose from: server information files named `names` in `outputFolder`,
    // verified against vl.pub there; `keyFile` is the project's release key (empty: the project
    // has no key yet, and nothing can be changed). The first one is shown.
    void ShowReleases(const std::vector<std::string>& names, const std::string& outputFolder, const std::string& keyFile);
    // The chosen update's state read again from its files.
    void Refresh();

protected:
    // Return in the share field sets the share, and goes no further: the window would take it for
    // Finish.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetShare();
    void HaltOrResume();
    // Signs the chosen release again with `rollout`; the state is read again afterwards.
    void Apply(const sign::Rollout& rollout);
    std::string ServerFile() const;

    platform::Prompter& prompter_;
    QComboBox* cbRelease_;
    QLabel* lblRollout_;
    QComboBox* cbShare_;
    QPushButton* btnSetShare_;
    QPushButton* btnHalt_;
    std::string outputFolder_;
    std::string keyFile_;
    deploy::RolloutState state_;
};

}  // namespace vellum::manager
