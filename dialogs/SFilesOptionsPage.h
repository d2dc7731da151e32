#pragma once
// The server file dialog's options page: what an external setup runs and expects, and how files
// of the same size are treated.
#include <QWidget>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace vellum {
class TvlServer;
}

namespace vellum::dialogs::sfiles {

class OptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit OptionsPage(QWidget* parent = nullptr);

    void Reset();
    void Load(const vellum::TvlServer& server);
    // Everything but the exit code, which the dialog reads and checks itself.
    void Fill(vellum::TvlServer& server) const;
    void SetFileName(const QString& name);
    // The first control that takes input, so that the focus shows.
    void FocusFirst();
    // An external setup is run: its program, parameters and exit code can be given.
    void SetExternalSetup(bool external);
    // " None", then each of `files` that is a setup program, by its file name; the program the
    // loaded file names is selected again.
    void RebuildExecuteList(const std::vector<std::string>& files);
    QLineEdit* ExitCodeEdit() const { return exitCodeEdit_; }

private:
    QLabel* fileName_ = nullptr;
    QComboBox* executeList_ = nullptr;
    QLineEdit* paramsEdit_ = nullptr;
    QLineEdit* exitCodeEdit_ = nullptr;
    QCheckBox* closeBox_ = nullptr;
    QComboBox* miscList_ = nullptr;
    // The program the loaded file runs; empty when none was loaded.
    std::string loadedExeFile_;
};

}  // namespace vellum::dialogs::sfiles
