#pragma once
// The client file setup dialog: creates or changes one update-information entry of the client
// configuration. Created once and reused for every opening.
#include <QDialog>
#include <string>

#include "platform/Prompter.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vellum {
class TvlClient;
}

namespace vellum::dialogs {

class TfmCFiles : public QDialog {
    Q_OBJECT
public:
    // What the dialog reads from the product page.
    struct Product {
        std::string execName;
        std::string version;
        std::string dateStamp;
    };

    // Its refusals and its folder dialog go through `prompter`.
    explicit TfmCFiles(platform::Prompter& prompter, QWidget* parent = nullptr);

    // Shows the dialog modally for the entry `editIndex` of `client`'s entries, or for a new
    // entry when it is -1. True when the entry was saved.
    bool Execute(vellum::TvlClient& client, int editIndex, const Product& product);

    // The steps of Execute, apart: fill the controls for an opening, and save (false, with the
    // reason shown, when the entry cannot be saved; the dialog then stays as it is).
    void Load(vellum::TvlClient& client, int editIndex, const Product& product);
    bool Save();

    // The first free name base + "_NN.inf" for a new entry, counting on from the number of
    // entries (base: the executable name without its extension, A-Z lower-cased).
    static std::string ProposedFileName(const vellum::TvlClient& client, const std::string& execName);

    // The path the first three protocols propose.
    static constexpr const char* kExampleWebPath = "www.example.com/updates/";
    // The path " file:" proposes: a folder of this system, written as the server dialog writes it.
    static constexpr const char* kExampleFolderPath = "/mydirectory/updates/";

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* NewHeader();
    void CreateFields(QWidget* fields);
    void LayOutFields(QWidget* fields);
    QHBoxLayout* NewButtonRow(QPushButton* save, QPushButton* cancel);

    void ApplyProtocolRule();
    void ApplyLoginRule();
    void BrowseServerFolder();

    platform::Prompter& prompter_;
    vellum::TvlClient* client_ = nullptr;
    int editIndex_ = -1;
    // The password as shown at opening, byte for byte: saved as it was while the field shows it.
    std::string shownPassword_;

    QLineEdit* fileNameEdit_;
    QLineEdit* descriptionEdit_;
    QComboBox* protocolList_;
    QLineEdit* pathEdit_;
    QLabel* portLabel_;
    QLineEdit* portEdit_;
    QPushButton* browseButton_;
    QCheckBox* loginBox_;
    QLabel* userLabel_;
    QLineEdit* userEdit_;
    QLabel* passwordLabel_;
    QLineEdit* passwordEdit_;
    QComboBox* versionControlList_;
    QLabel* dateStamp_;
    QLabel* versionStamp_;
};

// Asks for a folder through `prompter`; empty when cancelled.
std::string BrowseForFolder(platform::Prompter& prompter, const std::string& title);

}  // namespace vellum::dialogs
