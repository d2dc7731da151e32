#pragma once
// How the agent's wizard looks and acts, the messages it shows, the proxy server.
#include <QWidget>

namespace vellum {
class TvlClient;
}

namespace vellum::manager {

class WizardOptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit WizardOptionsPage(QWidget* parent = nullptr);

    void Reset();
    void SaveTo(vellum::TvlClient& client) const;
    void LoadFrom(const vellum::TvlClient& client);

signals:
    void edited();
    void modifiedAlways();
};

}  // namespace vellum::manager
