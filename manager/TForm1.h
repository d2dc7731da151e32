#pragma once
// The manager's main window: a side bar of links, one page per link, Back / Next / Cancel, and the
// project being edited. It lives from program start to end; every project is reset into it.
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "dialogs/TfmSFiles.h"
#include "manager/SelfUpdate.h"
#include "platform/Prompter.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;

namespace vellum {
class TtqVellum;
class TvlClient;
class TvlServer;
}  // namespace vellum
namespace vellum::dialogs {
class TfmCFiles;
}  // namespace vellum::dialogs

namespace vellum::manager {

class AgentPage;
class FinishPage;
class InternetOptionsPage;
class MessagesPage;
class OptionsPage;
class ProductPage;
class SchedulePage;
class ServerFilesPage;
class SideBar;
class WizardOptionsPage;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Every question of the window, its pages, its dialogs and its own update component goes
    // through `prompter`.
    explicit TForm1(platform::Prompter& prompter, QWidget* parent = nullptr);
    ~TForm1() override;

    vellum::TvlClient& Client() { return *client_; }
    vellum::TvlServer& Server() { return *server_; }
    int CurrentPage() const { return currentPage_; }
    bool FormReady() const { return formReady_; }
    bool Modified() const { return modified_; }
    const std::string& ProjectFileName() const { return projectFileName_; }

    // Shows page `page` (0 ... 9, 11): what a click on its link does. Leaving the Start page for
    // the Product page begins a new project, or opens one. Errors propagate; the page shown
    // then stays as it was.
    void ShowPage(int page);
    // The buttons; errors are reported in the application's error box.
    void btnNextClick();
    void btnBackClick();
    void btnCancelClick();

    // An edit on one of the pages: the project has changed, once the window is built.
    void EditChange();

    // The project life cycle (TForm1Project.cpp).
    void ResetProject();
    // Finish: asks for the project file when none is known, writes everything, reports and
    // begins a new project. Returns without writing when the author cancels the dialog.
    void SaveProject();
    void WriteProjectFiles(const std::string& projectFile);
    // Asks for a project file and loads it into the pages.
    void OpenProject();
    // "Check Deployment" on the Finish page: the check of what the pages hold, in its window.
    void CheckDeployment();

    // The manager's own options (ManagerOptions.h) and its own updates.
    // Either check box of the Options page changed: both options are stored and the help
    // bubbles follow the box; nothing happens while the window is being built.
    void cbOptionsClick();
    // The start-up check, once, about five seconds after start: silent when nothing is newer.
    void Timer1Timer();
    // "Check Now": also says when the manager is up to date.
    void Button1Click();
    QTimer& Timer1() const { return *timer1_; }
    // The manager's own update component, made (with the network part, loaded then) when first
    // needed: by the start-up check, "Check Now", or this call.
    vellum::TtqVellum& tqVellum() const { return SelfUpdater().Component(); }
    // The maker's public key, the component's when it is made (main.cpp sets the build's).
    void SetMakerPublicKey(const std::string& key);
    // Whether the manager may write its own files; by default, whether its application folder is
    // the user's own (IsOwnProgramFolder). Without it, or without the maker's key in the update
    // component, a check only reports a newer version (SelfUpdate.h).
    void SetOwnFilesWritable(std::function<bool()> writable) { ownFilesWritable_ = std::move(writable); }

    // The pages and the dialogs are built when first needed: at start only the Start page exists.
    // These build what they return.
    ProductPage& productPage() { return Product(); }
    AgentPage& agentPage() { return Agent(); }
    ServerFilesPage& serverFilesPage() { return ServerFiles(); }
    vellum::dialogs::TfmSFiles& serverFileDialog() { return SFiles(); }
    // Whether page `page` has been built.
    bool PageBuilt(int page) const { return sheets_.count(page) != 0; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Return and Enter that no control takes: a focused push button is pressed, as in a dialog;
    // anywhere else they go Next (Finish on the last page).
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void FitDescription();
    QWidget* BuildStartPage();
    // The sheet of page `page`, built with its page, its help texts and the project's values when
    // first asked for.
    QWidget* Sheet(int page);
    QWidget* BuildPage(int page);
    template <class Page>
    void ConnectPage(Page* page);
    // Brings a page built after the project was reset or opened to the project's values.
    template <class Page>
    void JoinProject(Page* page);
    ProductPage& Product();
    AgentPage& Agent();
    SchedulePage& Schedule();
    WizardOptionsPage& Wizard();
    InternetOptionsPage& Internet();
    MessagesPage& Messages();
    ServerFilesPage& ServerFiles();
    FinishPage& Finish();
    vellum::dialogs::TfmCFiles& CFiles();
    vellum::dialogs::TfmSFiles& SFiles();
    // Builds every page that holds part of the client configuration (before a save).
    void BuildClientPages();
    void MarkPageLink(int page);
    void UnmarkPageLink(int page);
    // Keyboard focus (so that the style shows it) on the page's first control.
    void FocusPage(int page);
    // Tab goes through the page's controls first, then Back, Next and Cancel, then the side bar.
    // Pages are built later than the rest and join the chain at its end; each one built calls it.
    void ArrangeTabChain();
    // Before the Start page begins another project: with unsaved changes, asks whether to save
    // them. False when the author cancels (the question or the save dialog): stay.
    bool SaveBeforeLeaving();
    void ReadManagerOptions();
    void CheckForUpdate(bool announceNoUpdate);
    SelfUpdateMode SelfUpdateModeNow() const;
    network::SelfUpdater& SelfUpdater() const;
    // The deployment instructions of the Finish page, from the pages and the entries' files.
    void BuildInstructions();
    // The Finish page's rollout box: the entries' releases and the key that may sign them again.
    void ShowRollout();
    void OpenProjectFile(const std::string& projectFile);
    // Signing at a save (TForm1Project.cpp): the key, vl.pub, the updates not signed yet.
    void WriteSigning(const std::string& projectFile, const std::string& outputBase);
    std::string LocalFolderOf(const std::string& serverFile) const;
    // The channel an entry publishes on, and its server information file there (app_01-beta.inf).
    std::string ChannelOf(const std::string& entryName) const;
    std::string ServerFileOf(const std::string& entryName) const;
    void WriteChannels(const std::string& projectFile);
    void FillServerFileTarget(vellum::dialogs::TfmSFiles::Target& target);
    // Runs an event handler; an error that leaves it goes to the application's error box.
    template <class Handler>
    void Guarded(Handler handler);

    platform::Prompter& prompter_;
    std::unique_ptr<vellum::TvlClient> client_;
    std::unique_ptr<vellum::TvlServer> server_;
    int currentPage_ = 0;
    bool formReady_ = false;
    bool focusShown_ = false;
    bool modified_ = false;
    std::string projectFileName_;
    // Whether the project was read from a project file (pages built later load its values) or
    // begun new (pages built later start from their defaults).
    bool projectOpened_ = false;
    // The Finish page's "Sign updates" and the Options page's boxes, also while those pages are
    // not built.
    bool signing_ = true;
    bool mediaExpiry_ = true;  // offline media entries refuse an expired timestamp
    bool helpBubble_ = true;
    bool checkUpdates_ = true;
    // Server information file name -> the folder of its update's files (kept in the project file).
    std::map<std::string, std::string> localFolders_;
    // Entry name -> its channel, when not stable (kept in the project file).
    std::map<std::string, std::string> channels_;

    // The client file setup dialog: a window of its own, so that its controls' names do not
    // mingle with the main window's.
    std::unique_ptr<vellum::dialogs::TfmCFiles> cFiles_;
    std::unique_ptr<vellum::dialogs::TfmSFiles> sFiles_;
    SideBar* sideBar_ = nullptr;
    QLabel* header_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QStackedWidget* pgwPages_ = nullptr;
    std::map<int, QWidget*> sheets_;
    QPushButton* btnBack_ = nullptr;
    QPushButton* btnNext_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QRadioButton* radioButton1_ = nullptr;
    QRadioButton* radioButton2_ = nullptr;

    ProductPage* product_ = nullptr;
    AgentPage* agent_ = nullptr;
    SchedulePage* schedule_ = nullptr;
    WizardOptionsPage* wizard_ = nullptr;
    InternetOptionsPage* internet_ = nullptr;
    MessagesPage* messages_ = nullptr;
    ServerFilesPage* serverFiles_ = nullptr;
    FinishPage* finish_ = nullptr;
    OptionsPage* options_ = nullptr;

    mutable std::unique_ptr<network::SelfUpdater> selfUpdater_;
    std::string makerKey_;
    QTimer* timer1_ = nullptr;
    std::function<bool()> ownFilesWritable_;
};

}  // namespace vellum::manager
