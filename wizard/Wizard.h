#pragma once
// TfmWizard: the view of an update job in a program with widgets. Hidden while the job checks;
// shown with the progress of each file while an update is fetched; its Cancel button stops the
// transfer or copy under way. It lives in the library vellum_wizard, on top of the engine.
#include <QDialog>

#include <cstdint>
#include <string>

#include "engine/UpdateView.h"

class QLabel;
class QWidget;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QFrame;

namespace vellum {

class TellLabel;
class TtqVellum;

class TfmWizard : public QDialog, public UpdateView {
    Q_OBJECT
public:
    explicit TfmWizard(UpdateJob& job);
    ~TfmWizard() override;

    // ---- UpdateView ----------------------------------------------------------------------------
    void ShowView() override { show(); }
    void HideView() override { hide(); }
    bool ViewVisible() const override { return isVisible(); }
    void ApplyCheckSettings(bool stayOnTop, bool cancelEnabled) override;
    void SetCancelCaption(const std::string& caption) override;
    void ShowFileStart(const std::string& source) override;
    void ShowProgress(std::int64_t done, std::int64_t total, std::uint64_t start) override;
    void ResetProgress() override;
    bool OpenAddress(const std::string& address) override;

    void CancelBtnClick();

    // Controls, named as the form names them.
    QLabel* Image1 = nullptr;
    QLabel* lblDownloadFile = nullptr;
    QLabel* lblFileName = nullptr;
    QProgressBar* ProgressCurrentFile = nullptr;
    TellLabel* lblSource = nullptr;
    QLineEdit* lblFileStatus = nullptr;
    QFrame* Bevel1 = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;  // Escape is the Cancel button; the wizard never closes itself
    void closeEvent(QCloseEvent* event) override;

private:
    UpdateJob& job_;
};

// Gives `component` the wizard as its view, the program's Qt event loop (qthost/QtEngineHost.h),
// and the title of the host's window (`owner`'s window when given, else the first visible titled
// window, else the application's display name) as its host title.
void UseWizard(TtqVellum& component, QWidget* owner = nullptr);

// The wizard of `component`, made now if there is none yet; nullptr in hidden mode.
TfmWizard* WizardOf(TtqVellum& component);
// The wizard of `component` if one has been made.
TfmWizard* ExistingWizardOf(const TtqVellum& component);

}  // namespace vellum
