#pragma once
// The server file setup dialog: describes one server update (where its files lie, which files
// make it up and where they go, its version, how it is applied) and writes it as a server
// information file into the output folder. A frame (header, Back / Next / Cancel) over four
// pages, each a class of its own (SFiles*Page): location, update files, version, options.
// Created once and reused for every opening: what initialisation does not reset keeps the state
// the last opening left.
#include <QDateTime>
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "model/Channel.h"
#include "platform/Prompter.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace vellum {
class TvlServer;
}

namespace vellum::dialogs {

namespace sfiles {
class LocationPage;
class UpdateFilesPage;
class VersionPage;
class OptionsPage;
}  // namespace sfiles

class TfmSFiles : public QDialog {
    Q_OBJECT
public:
    // What the dialog reads from the main window at an opening.
    struct Target {
        std::string fileName;      // the server information file name (the list row's text)
        std::string outputFolder;  // the output folder, ending with "/"
        std::string securityStamp; // the text of the main window's ssLabel
        // The folder on this computer that holds this update's files, as kept for the file.
        std::string localFolder;
        // The project's private key: Finish then signs the update (X.inf.sig beside X.inf) from
        // the files in the local folder. Empty: nothing is signed.
        std::string keyFile;
        // The release channel the signature names (model/Channel.h); fileName is that channel's file.
        std::string channel{kStableChannel};
        // The project file, when the update is signed: Finish then records the release in the
        // releases folder beside it and makes the update's patches. Empty: none are made.
        std::string projectFile;
        // Told the local folder field's text when Finish has written the file.
        std::function<void(const std::string& localFolder)> keepLocalFolder;
    };

    // Its messages, its pages' and their file and folder dialogs go through `prompter`.
    explicit TfmSFiles(platform::Prompter& prompter, QWidget* parent = nullptr);

    // Shows the dialog modally for `target` (loading the file when it exists into `server`);
    // Finish fills `server` and writes the file. True when the file was written.
    bool Execute(vellum::TvlServer& server, const Target& target);

    // The steps of Execute, apart, for tests: Load fills the controls for an opening;
    // Finish saves (false, with the reason shown, when it cannot: the dialog stays).
    void Load(vellum::TvlServer& server, const Target& target);
    bool Finish();

    // The path the first three protocols propose, and the folder " file:" proposes.
    static constexpr const char* kExampleWebPath = "www.example.com/updates/files/";
    static constexpr const char* kExampleFolderPath = "/mydirectory/updates/files/";

    // The captions of the Next button, with their mnemonics: Finish on the last page.
    static constexpr const char* kNextCaption = "&Next >";
    static constexpr const char* kFinishCaption = "&Finish";

    // The size a file is listed with: its length in bytes, or -1 when it cannot be opened.
    // Lengths beyond the 32-bit property are returned as they are; Add refuses them.
    static std::int64_t FileSizeOf(const std::string& path);

    // What Generate takes as "now"; an empty function goes back to the system clock.
    void SetClock(std::function<QDateTime()> clock);

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum Page { kLocation, kFiles, kVersion, kOptions };

    // Frame, opening and navigation (TfmSFiles.cpp); Finish is in TfmSFilesSave.cpp.
    QHBoxLayout* NewButtonRow();
    void AttachLabelHelps();
    void ConnectPages();
    void ShowPage(int page);
    void SetHeader(int page);
    void NextClicked();
    void BackClicked();
    void Initialise();
    void LoadFile();
    bool eventFilter(QObject* watched, QEvent* event) override;
    std::string TargetPath() const;

    // The pages' rules that reach beyond their page.
    void ApplyMethodRule();
    void ApplyPathRule();
    void ApplyVersionRule();

    // Finish (TfmSFilesSave.cpp): the controls into `server`, the numbers checked before.
    void FillServer(vellum::TvlServer& server, std::int32_t port, std::uint32_t exitCode) const;
    void RefuseNumber(int page, QLineEdit* field, const char* caption);
    // After the update was signed: its release recorded and its patches made, or a warning.
    void RecordRelease(const std::string& path);

    platform::Prompter& prompter_;
    vellum::TvlServer* server_ = nullptr;
    Target target_;
    int page_ = kLocation;

    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    QStackedWidget* pageView_ = nullptr;
    sfiles::LocationPage* location_ = nullptr;
    sfiles::UpdateFilesPage* files_ = nullptr;
    sfiles::VersionPage* version_ = nullptr;
    sfiles::OptionsPage* options_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
};

}  // namespace vellum::dialogs
