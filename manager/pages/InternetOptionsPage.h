#pragma once
// Internet Options page: internet and cache options of transfers, the start-up delay and the
// agent's priority. Also carries the transfer buffer size, which is never shown.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace vellum {
class TvlClient;
}

namespace vellum::manager {

class InternetOptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit InternetOptionsPage(QWidget* parent = nullptr);

    void Reset();
    // Throws VlError when the delay or the buffer size is not a whole number; `client` is then
    // unchanged.
    void SaveTo(vellum::TvlClient& client) const;
    void LoadFrom(const vellum::TvlClient& client);

signals:
    void edited();
    void modifiedAlways();

private:
    QCheckBox* AddCheckBox(const char* name, const char* caption);

    QCheckBox* cbInternet_[9];  // cbInternet1 ... cbInternet9
    QCheckBox* cbCache_[7];     // cbCache1 ... cbCache7, box n is bit n - 1
    QLineEdit* neDelay_;
    QComboBox* cbThread_;
    QLineEdit* neBufferSize_;
};

}  // namespace vellum::manager
