#pragma once
// When the agent checks for updates.
#include <QWidget>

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
    void modifiedAlways();
};

}  // namespace vellum::manager
