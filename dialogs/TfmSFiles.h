#pragma once
// The server file setup dialog: describes one server update (where its files lie, which files
// make it up and where they go, its version, how it is applied) and writes it as a server
// information file into the output folder. Four pages: location, update files, version, options;
// each page is built and ruled in its own file (TfmSFiles*.cpp). Created once and reused for
// every opening: what initialisation does not reset keeps the state the last opening left.
#include <QDateTime>
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QWidget;

namespace vellum {
class TvlServer;
}

namespace vellum::dialogs {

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
        // Told the local folder field's text when Finish has written the file.
        std::function<void(const std::string& localFolder)> keepLocalFolder;
    };

    explicit TfmSFiles(QWidget* parent = nullptr);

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
    static void SetClock(std::function<QDateTime()> clock);

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum Page { kLocation, kFiles, kVersion, kOptions, kFinishing };

    // Frame, opening and navigation (TfmSFiles.cpp); Finish is in TfmSFilesSave.cpp.
    void ShowPage(int page);
    void SetHeader(int page);
    void NextClicked();
    void BackClicked();
    void Initialise();
    void LoadFile();
    bool eventFilter(QObject* watched, QEvent* event) override;
    std::string TargetPath() const;

    // Location page (TfmSFilesLocation.cpp).
    QWidget* BuildLocationPage();
    void ApplyUpdateMethodRule();
    void ApplyProtocolRule();
    void ApplyPathRule();
    void ApplyLoginRule();
    void ApplyLocalFolderRule();
    void BrowseServerFolder();
    void BrowseLocalFolder();
    void EnterFilesPage();
    bool RedirectSelected() const;
    bool FileProtocolSelected() const;

    // Update files page (TfmSFilesFiles.cpp).
    QWidget* BuildFilesPage();
    void ResetFilesPage();
    void PickServerFile();
    void SizeFromLocalFile();
    void AddClicked();
    void DeleteClicked();
    void AppendRow(const std::string& file, int targetDir, const std::string& subDir, std::int64_t size);
    void ApplyFileTextRule();
    void ApplyListRule();
    void FitFileColumns();

    // Finish (TfmSFilesSave.cpp): the controls into `server`, the numbers checked before.
    void FillServer(vellum::TvlServer& server, std::int32_t port, std::uint32_t exitCode) const;
    // The folder the update is signed from: the server path for " file:".
    std::string LocalFolder() const;
    void RefuseNumber(int page, QLineEdit* field, const char* caption);

    // Version page (TfmSFilesVersion.cpp).
    QWidget* BuildVersionPage();
    void ApplyVersionRule();
    void Generate();

    // Options page (TfmSFilesOptions.cpp).
    QWidget* BuildOptionsPage();
    void ResetOptionsPage();
    void RebuildExecuteList();
    void ApplyExternalSetupRule();


    vellum::TvlServer* server_ = nullptr;
    Target target_;
    int page_ = kLocation;
    bool loaded_ = false;

    // Frame.
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QStackedWidget* pageView_ = nullptr;
    QPushButton* btnBack_ = nullptr;
    QPushButton* btnNext_ = nullptr;
    QLabel* fileNames_[4] = {};

    // Location.
    QComboBox* cbUpdateMethod_ = nullptr;
    QComboBox* cbLocation1_ = nullptr;
    QLineEdit* tEdit3_ = nullptr;
    QPushButton* speedButton2_ = nullptr;
    QLabel* label10_ = nullptr;
    QLineEdit* nEdit1_ = nullptr;
    QCheckBox* cbLogin_ = nullptr;
    QLabel* label12_ = nullptr;
    QLineEdit* tEdit4_ = nullptr;
    QLabel* label11_ = nullptr;
    QLineEdit* tEdit5_ = nullptr;
    QLabel* lblLocalFolder_ = nullptr;
    QLineEdit* eLocalFolder_ = nullptr;
    QPushButton* btnLocalFolder_ = nullptr;

    // Update files.
    QLineEdit* eFiles1_ = nullptr;
    QPushButton* speedButton1_ = nullptr;
    QLineEdit* eFileSize_ = nullptr;
    QLabel* label5_ = nullptr;
    QComboBox* cbFiles1_ = nullptr;
    QLabel* label9_ = nullptr;
    QLineEdit* eFiles2_ = nullptr;
    QTreeWidget* gridView1_ = nullptr;
    QPushButton* btnFilesAdd_ = nullptr;
    QPushButton* btnFilesDelete_ = nullptr;

    // Version.
    QLineEdit* eVersion1_ = nullptr;
    QLineEdit* eVersion2_ = nullptr;
    QPlainTextEdit* eVersion3_ = nullptr;

    // Options.
    QComboBox* eOptions2_ = nullptr;
    QLineEdit* eOptions3_ = nullptr;
    QLineEdit* eOptions5_ = nullptr;
    QCheckBox* cbCloseVL_ = nullptr;
    QComboBox* eOptions4_ = nullptr;
    std::string loadedExeFile_;
};

}  // namespace vellum::dialogs
