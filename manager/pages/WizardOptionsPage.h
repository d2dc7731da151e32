#pragma once
// Wizard Options page: how the agent's wizard looks and acts, which messages it shows, and the
// proxy server.
#include <QWidget>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace vellum {
class TvlClient;
}

namespace vellum::manager {

class WizardOptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit WizardOptionsPage(QWidget* parent = nullptr);

    void Reset();
    // Throws VlError when the proxy port is not a whole number; `client` is then unchanged.
    void SaveTo(vellum::TvlClient& client) const;
    void LoadFrom(const vellum::TvlClient& client);

    // The control that takes the focus when the page is shown.
    QWidget* FocusControl() const;

signals:
    void edited();
    void modifiedAlways();

private:
    QCheckBox* AddCheckBox(const char* name, const char* caption);
    QLineEdit* AddEdit(const char* name);

    QComboBox* cbMode_;
    QComboBox* cbAccessType_;
    QCheckBox* cbHideLocation_;
    QCheckBox* cbStayOnTop_;
    QCheckBox* cbCloseEXE_;
    QCheckBox* cbPromptClose_;
    QCheckBox* cbLaunchApp_;
    QCheckBox* cbCheckSecurity_;
    QCheckBox* cbWarnCancel_;
    QCheckBox* cbWarnRestart_;
    QCheckBox* cbCreateBackup_;
    QCheckBox* cbLogFile_;
    QCheckBox* cbTrayIcon_;
    QLineEdit* eLaunchParams_;
    QCheckBox* message_[7];  // bit n of ShowMessages
    QLineEdit* eProxyServer_;
    QLineEdit* eProxyPort_;
    QLineEdit* eProxyBypass_;
    QLineEdit* eProxyUser_;
    QLineEdit* eProxyPassword_;
    // The password as loaded, byte for byte: saved back as it was while the field still shows it.
    std::string loadedPassword_;
};

}  // namespace vellum::manager
