#pragma once
// The server file dialog's location page: update method, protocol, server path, port, login and
// the folder on this computer that holds the update's files.
#include <QWidget>
#include <string>

#include "platform/Prompter.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vellum {
class TvlServer;
}

namespace vellum::dialogs::sfiles {

class LocationPage : public QWidget {
    Q_OBJECT
public:
    // The folder dialogs go through `prompter`.
    explicit LocationPage(platform::Prompter& prompter, QWidget* parent = nullptr);

    // The state of an opening: the method stays as the last opening left it.
    void Reset();
    void Load(const vellum::TvlServer& server);
    // Everything but the port, which the dialog reads and checks itself.
    void Fill(vellum::TvlServer& server) const;
    void SetFileName(const QString& name);
    void SetLocalFolder(const QString& folder);
    void FocusFirst();

    bool Redirect() const;
    bool ExternalSetup() const;
    bool FileProtocol() const;
    bool HasPath() const;
    std::string ServerPath() const;
    // The folder the update is signed from: the server path for " file:".
    std::string LocalFolder() const;
    QLineEdit* PortEdit() const { return portEdit_; }

    // Entering the update files page: the path, trimmed, ends with "/".
    void EndPathWithSeparator();

signals:
    void methodChanged();
    void protocolChanged();
    void pathChanged();

private:
    platform::Prompter& prompter_;

    void CreateControls();
    void AddPathRows(QGridLayout* grid);
    void AddLoginRows(QGridLayout* grid);
    void LayOut();
    void Connect();

    void ApplyMethodRule();
    void ApplyProtocolRule();
    void ApplyPathRule();
    void ApplyLoginRule();
    void ApplyLocalFolderRule();
    void BrowseServerFolder();
    void BrowseLocalFolder();

    QLabel* fileName_ = nullptr;
    QComboBox* methodList_ = nullptr;
    QComboBox* protocolList_ = nullptr;
    QLineEdit* pathEdit_ = nullptr;
    QPushButton* pathBrowse_ = nullptr;
    QLabel* portLabel_ = nullptr;
    QLineEdit* portEdit_ = nullptr;
    QCheckBox* loginBox_ = nullptr;
    QLabel* userLabel_ = nullptr;
    QLineEdit* userEdit_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QLabel* localFolderLabel_ = nullptr;
    QLineEdit* localFolderEdit_ = nullptr;
    QPushButton* localFolderBrowse_ = nullptr;
};

}  // namespace vellum::dialogs::sfiles
