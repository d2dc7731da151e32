#pragma once
// Internet and cache options of transfers, the start-up delay and the agent's priority.
#include <QWidget>

namespace vellum {
class TvlClient;
}

namespace vellum::manager {

class InternetOptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit InternetOptionsPage(QWidget* parent = nullptr);

    void Reset();
    void SaveTo(vellum::TvlClient& client) const;
    void LoadFrom(const vellum::TvlClient& client);

signals:
    void edited();
    void modifiedAlways();
};

}  // namespace vellum::manager
