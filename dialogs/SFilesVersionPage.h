#pragma once
// The server file dialog's version page: date stamp, version number and the message shown with
// the update question.
#include <QDateTime>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace vellum {
class TvlServer;
}

namespace vellum::dialogs::sfiles {

class VersionPage : public QWidget {
    Q_OBJECT
public:
    explicit VersionPage(QWidget* parent = nullptr);

    void Reset();
    void Load(const vellum::TvlServer& server);
    void Fill(vellum::TvlServer& server) const;
    void SetFileName(const QString& name);
    void FocusFirst();
    // A date stamp or a version number is given.
    bool HasVersion() const;

    // What Generate takes as "now"; an empty function goes back to the system clock.
    void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

signals:
    void versionChanged();

private:
    void Generate();

    QLabel* fileName_ = nullptr;
    QLineEdit* dateEdit_ = nullptr;
    QLineEdit* numberEdit_ = nullptr;
    QPlainTextEdit* messageEdit_ = nullptr;
    std::function<QDateTime()> clock_;
};

}  // namespace vellum::dialogs::sfiles
