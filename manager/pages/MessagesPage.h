#pragma once
// Custom Messages page: the 35 texts the agent shows, edited in place.
#include <QWidget>
#include <array>
#include <string>

#include "manager/pages/ManagerMessages.h"

class QTableWidget;

namespace vellum {
class TvlClient;
}

namespace vellum::manager {

class MessagesPage : public QWidget {
    Q_OBJECT
public:
    explicit MessagesPage(QWidget* parent = nullptr);

    // The 35 rows refilled with the default texts.
    void Reset();
    // MsgStrs := the 35 row texts.
    void SaveTo(vellum::TvlClient& client) const;
    // Row i := line i of MsgStrs; rows without a line keep their text, extra lines are ignored.
    void LoadFrom(const vellum::TvlClient& client);

    // Keeps the manager's 35 default texts for the run (done once at start; the constructor
    // already calls it).
    void LoadDefaultMessages();
    // Puts the default texts back into the 35 rows (the Reset button).
    void ResetMessages();

    std::string Message(int index) const;

signals:
    // A row's text changed, typed or put there by Reset.
    void edited();
    void modifiedAlways();

private:
    void SetRow(int row, const std::string& text);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QTableWidget* grid_;
    std::array<std::string, kMessageCount> defaults_;
};

}  // namespace vellum::manager
