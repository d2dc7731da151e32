#pragma once
// Options page: the manager's own options (help bubbles, the start-up check) and "Check Now".
// The page only shows them; the main window stores them and runs the checks.
#include <QWidget>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vellum::manager {

class OptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit OptionsPage(QWidget* parent = nullptr);

    bool HelpBubble() const;
    bool CheckUpdates() const;
    // Sets both boxes; each change is announced by optionChanged like a click.
    void SetOptions(bool helpBubble, bool checkUpdates);
    // The line under the boxes that says how the manager treats a newer version of itself.
    void SetSelfUpdateNote(const std::string& text);

signals:
    // Either box changed, by a click or by SetOptions.
    void optionChanged();
    void checkNowClicked();

private:
    QCheckBox* cbHelpBubble_;
    QCheckBox* cbCheckUpdates_;
    QPushButton* button1_;
    QLabel* lSelfUpdate_;
};

}  // namespace vellum::manager
