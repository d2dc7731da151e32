#pragma once
// Schedule page: when the agent checks for updates.
#include <QWidget>

class QComboBox;
class QLabel;
class QRadioButton;
class QTimeEdit;

namespace vellum {
class TvlClient;
}

namespace vellum::manager {

class SchedulePage : public QWidget {
    Q_OBJECT
public:
    explicit SchedulePage(QWidget* parent = nullptr);

    void Reset();
    void SaveTo(vellum::TvlClient& client) const;
    void LoadFrom(const vellum::TvlClient& client);

signals:
    void edited();
    // A schedule was selected, by the user or by the program.
    void modifiedAlways();

private:
    // Selects schedule 0 (start), 1 (daily) or 2 (weekly) and enables the day and time controls
    // it needs.
    void Select(int schedule);
    void ApplyScheduleRule();

    QRadioButton* rbSchedule_[3];
    QComboBox* cbSchedule1_;
    QLabel* label35_;
    QTimeEdit* tpSchedule1_;
};

}  // namespace vellum::manager
