#pragma once
// The 35 texts the agent shows, editable in place.
#include <QWidget>

namespace vellum {
class TvlClient;
}

namespace vellum::manager {

class MessagesPage : public QWidget {
    Q_OBJECT
public:
    explicit MessagesPage(QWidget* parent = nullptr);

    void Reset();
    void SaveTo(vellum::TvlClient& client) const;
    void LoadFrom(const vellum::TvlClient& client);

    // Keeps the manager's 35 default texts for the run (done once at start; the constructor
    // already calls it).
    void LoadDefaultMessages();
    // Puts the default texts back into the 35 rows (the Reset button).
    void ResetMessages();

signals:
    void edited();
    void modifiedAlways();
};

}  // namespace vellum::manager
