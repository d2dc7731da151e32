/*
 * Implements the manager's main window. It holds a side bar of page links, a header and
 * description band, a stack of page sheets built on first request, and Back, Next and Cancel
 * buttons that step through project pages 0 to 8; Options and About lie outside that sequence.
 * Page edits set modified_, which the save question reads on leaving the Start page and on
 * closing. Project data lives in client_ and server_. The manager's own options are read at start,
 * and its self-update component is made on first need. Guarded catches exceptions from handlers
 * and shows them through the prompter.
 */
#include "manager/TForm1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <vector>

#include "dialogs/HelpBubble.h"
#include "dialogs/TfmCFiles.h"
#include "dialogs/TfmSFiles.h"
#include "manager/ManagerFolder.h"
#include "manager/ManagerOptions.h"
#include "manager/ManagerVersion.h"
#include "manager/Project.h"
#include "manager/SelfUpdate.h"
#include "manager/SideBar.h"
#include "manager/resources/Glyphs.h"
#include "manager/pages/AboutPage.h"
#include "manager/pages/AgentPage.h"
#include "manager/pages/FinishPage.h"
#include "manager/pages/RolloutPanel.h"
#include "manager/pages/HelpTexts.h"
#include "manager/pages/InternetOptionsPage.h"
#include "manager/pages/MessagesPage.h"
#include "manager/pages/OptionsPage.h"
#include "manager/pages/ProductPage.h"
#include "manager/pages/SchedulePage.h"
#include "manager/pages/ServerFilesPage.h"
#include "manager/pages/ServerInfoFile.h"
#include "manager/pages/WizardOptionsPage.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "payloads/network/Network.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"

namespace vellum::manager {
namespace {

using platform::MsgButtons;
using platform::MsgKind;
using platform::MsgResult;

// Inner size of the window; with a usual title bar and frame the window measures 660 x 498.
constexpr int kWidth = 656;
constexpr int kHeight = 470;

// Ties a page number to its side-bar caption and group and to the description shown in the band
// above the page.
struct PageInfo {
    int page;
    const char* caption;
    const char* group;
    const char* description;
};

// The pages in side-bar order.
constexpr PageInfo kPages[] = {
    {0, "Start", "General", "Start a new project, or open an existing project. Click <Next> to continue."},
    {1, "Product", "General",
     "Enter imformation about the product you want to update. This information is required to build the "
     "client updater configuration file."},
    {2, "Agent", "Client",
     "Use this screen to provide information on where the Vellum client should look for the new update "
     "files."},
    {3, "Schedule", "Client",
     "Select when you want to schedule Vellum to check for updates. For daily and weekly settings, Vellum "
     "will check for updates at the time scheduled."},
    {4, "Wizard Options", "Client", "Enter preferences for how you want the Vellum client to look and behave."},
    {5, "Internet Options", "Client",
     "Select internet and cache options to be applied when accessing updates via HTTP or FTP protocols. "
     "Internet options only apply to the HTTP protocol."},
    {6, "Custom Messages", "Client",
     "Fine tune the Vellum Wizard standard messages, or incorporate your own translations."},
    {7, "Server Files", "Server",
     "Create update information files to be placed on the server. The Vellum client refers to these files "
     "to determine which local files, if any, are to be updated."},
    {8, "Finish", "Server",
     "Review the instructions below to determine where to place the appropriate files. Click <Finish> to "
     "save all the files."},
    {9, "Options", "About", "Options for the Vellum Manager."},
    {11, "About", "About", "Version information about Vellum Manager and Client."},
};

// Shared by SaveBeforeLeaving and closeEvent, so both ask the same question.
constexpr const char* kSaveQuestion = "Information in the Vellum file has changed.\r\nDo you want to save the changes?";

const PageInfo& Info(int page)
{
    // A linear search. Page 10 is not listed, and any unlisted number gets the Start page's texts.
    for (const PageInfo& info : kPages)
        if (info.page == page)
            return info;
    return kPages[0];
}

QLabel* BoldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

void Paint(QWidget* widget, const QColor& background, const QColor& text)
{
    // The palette's Window colour is painted only with autoFillBackground set.
    widget->setAutoFillBackground(true);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, background);
    pal.setColor(QPalette::WindowText, text);
    widget->setPalette(pal);
}

// The control the keyboard enters a group of radio buttons at: the checked one, also when the
// check was set by the program (Qt moves the Tab stop only with the focus).
QWidget* GroupEntry(QWidget* w)
{
    auto* radio = qobject_cast<QRadioButton*>(w);
    // A widget that is not a radio button, is already checked or is not auto-exclusive is returned
    // as it stands.
    if (!radio || radio->isChecked() || !radio->autoExclusive())
        return w;
    // Searches only direct siblings for an enabled, checked, auto-exclusive button in the same
    // QButtonGroup (both may have none). If there is no such button, w itself is returned.
    for (auto* other : radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        if (other->isChecked() && other->autoExclusive() && other->group() == radio->group() && other->isEnabled())
            return other;
    return w;
}

}  // namespace

// Runs `handler` and shows any std::exception as an error message, so a failing action leaves the
// window as it is. Exceptions of other types are not caught.
template <class Handler>
void TForm1::Guarded(Handler handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        prompter_.Message(MsgKind::Error, "Vellum", e.what(), MsgButtons::Ok);
    }
}

TForm1::TForm1(platform::Prompter& prompter, QWidget* parent) : QWidget(parent), prompter_(prompter)
{
    // FormCreate.
    formReady_ = false;
    client_ = std::make_unique<TvlClient>();
    server_ = std::make_unique<TvlServer>();
    BuildWindow();
    // The size is fixed after the window is built, so FitDescription measures the description
    // label at its final width.
    setFixedSize(kWidth, kHeight);
    FitDescription();
    // Centres the window on the primary screen's free area. Without a screen, the window keeps the
    // position Qt gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Held as a function, so SelfUpdateModeNow and CheckForUpdate ask afresh on each call whether
    // the program folder is the user's own.
    ownFilesWritable_ = [] { return IsOwnProgramFolder(platform::AppDir()); };
    timer1_ = new QTimer(this);
    timer1_->setObjectName("Timer1");
    timer1_->setSingleShot(true);
    // A single quiet check 5 seconds after start. ReadManagerOptions starts the timer only when
    // update checks are on.
    timer1_->setInterval(5000);
    connect(timer1_, &QTimer::timeout, this, &TForm1::Timer1Timer);
    // Read before any page is built, so the Options page starts from helpBubble_ and checkUpdates_
    // when Sheet(9) first makes it.
    ReadManagerOptions();
    ResetProject();
    currentPage_ = 0;
    MarkPageLink(0);
    // While formReady_ is false, ShowPage's FocusPage(0) does nothing, and edits made while pages
    // are set up do not mark the project modified.
    ShowPage(0);
    formReady_ = true;
    // The window opens with the focus showing on the Start page's choice.
    FocusPage(0);
    // The update component and the network part are made on first need; at once when an update of
    // the manager handed over in an earlier run is to be finished.
    if (HandedOverUpdate())
        QTimer::singleShot(0, this, [this] { Guarded([&] { SelfUpdater(); }); });
}

bool TForm1::event(QEvent* event)
{
    // Activating the window gives the focus back to its control as if by mouse, which the style
    // then draws without its frame: at the first activation it is shown again, after that.
    if (event->type() == QEvent::WindowActivate && !focusShown_) {
        focusShown_ = true;
        // Deferred to the next pass of the event loop, so the attribute is set after Qt has
        // finished handling the activation.
        QTimer::singleShot(0, this, [this] {
            setAttribute(Qt::WA_KeyboardFocusChange);
            if (QWidget* focused = focusWidget())
                focused->update();
        });
    }
    return QWidget::event(event);
}

// Child widgets are deleted here, while client_, server_ and the unique_ptr dialogs still exist;
// those members are destroyed only after this body.
TForm1::~TForm1()
{
    // The pages refer to the client and the dialog; they go first.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

template <class Page>
void TForm1::ConnectPage(Page* page)
{
    // edited goes through EditChange, which ignores edits before formReady_. modifiedAlways marks
    // the project changed at any time.
    connect(page, &Page::edited, this, &TForm1::EditChange);
    connect(page, &Page::modifiedAlways, this, [this] { modified_ = true; });
}

void TForm1::BuildWindow()
{
    setObjectName("Form1");
    setWindowTitle("Vellum Manager");
    setWindowIcon(QIcon(QPixmap::fromImage(ProductIcon())));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    sideBar_ = new SideBar(this);
    // Groups are added in this fixed order, each with the pages of kPages that name it, in kPages
    // order.
    for (const char* group : {"General", "Client", "Server", "About"}) {
        std::vector<SideBar::Link> links;
        for (const PageInfo& info : kPages)
            if (QString(info.group) == group)
                links.push_back({info.page, info.caption});
        sideBar_->AddGroup(group, links);
    }
    sideBar_->Finish();
    // At least 150 pixels wide, or wider when the bar's own size hint asks for more.
    sideBar_->setFixedWidth(std::max(150, sideBar_->sizeHint().width()));
    // An exception from a page built on first visit is shown as a message instead of leaving the
    // handler.
    connect(sideBar_, &SideBar::linkClicked, this, [this](int page) { Guarded([&] { ShowPage(page); }); });

    header_ = BoldLabel(QString(), this);
    header_->setObjectName("hdrGroup");
    header_->setContentsMargins(8, 4, 8, 4);
    Paint(header_, QColor(0x3a, 0x5f, 0x9e), Qt::white);

    auto* band = new QFrame(this);
    band->setObjectName("pnlTitle");
    band->setFrameShape(QFrame::NoFrame);
    Paint(band, Qt::white, Qt::black);
    label1_ = BoldLabel(QString(), band);
    label1_->setObjectName("Label1");
    label2_ = new QLabel(band);
    label2_->setObjectName("Label2");
    label2_->setWordWrap(true);
    label2_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* icon = new QLabel(band);
    icon->setObjectName("imgProduct");
    icon->setPixmap(QPixmap::fromImage(ProductIcon()));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label1_);
    texts->addWidget(label2_);
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(10, 4, 10, 4);
    bandRow->addLayout(texts, 1);
    bandRow->addWidget(icon, 0, Qt::AlignTop);

    pgwPages_ = new QStackedWidget(this);
    pgwPages_->setObjectName("pgwPages");
    // Only the Start page is built now; Sheet builds each other page on its first visit.
    Sheet(0);

    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);

    // ShowPage replaces the Next button's text with " &Next >" or " &Finish" on every page of the
    // sequence.
    btnBack_ = new QPushButton("< &Back ", this);
    btnBack_->setObjectName("btnBack");
    btnNext_ = new QPushButton(" Next >", this);
    btnNext_->setObjectName("btnNext");
    btnCancel_ = new QPushButton("&Cancel", this);
    btnCancel_->setObjectName("btnCancel");
    connect(btnBack_, &QPushButton::clicked, this, &TForm1::btnBackClick);
    connect(btnNext_, &QPushButton::clicked, this, &TForm1::btnNextClick);
    connect(btnCancel_, &QPushButton::clicked, this, &TForm1::btnCancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnBack_);
    buttons->addWidget(btnNext_);
    buttons->addSpacing(10);
    buttons->addWidget(btnCancel_);

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(header_);
    right->addWidget(band);
    auto* area = new QVBoxLayout;
    area->setContentsMargins(8, 4, 8, 6);
    area->setSpacing(6);
    area->addWidget(pgwPages_, 1);
    area->addWidget(bevel);
    area->addLayout(buttons);
    right->addLayout(area, 1);

    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(sideBar_);
    top->addLayout(right, 1);
}

void TForm1::FitDescription()
{
    // Two lines with the designed font; the user's font may need a third for the longest text.
    layout()->activate();
    label2_->parentWidget()->layout()->activate();
    const int width = label2_->contentsRect().width();
    int height = 2 * label2_->fontMetrics().lineSpacing();
    for (const PageInfo& info : kPages) {
        // Each description is wrapped at that width inside a box 1000 pixels high. The tallest
        // result sets the height, with two lines as the minimum.
        QRect box = label2_->fontMetrics().boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap,
                                                         info.description);
        height = std::max(height, box.height());
    }
    // A fixed height keeps the band, and the pages below it, from moving when the description
    // changes length.
    label2_->setFixedHeight(height + 2);
    layout()->activate();
}

QWidget* TForm1::BuildStartPage()
{
    auto* page = new QWidget;
    auto* lblStart = new QLabel("Begin a project:", page);
    lblStart->setObjectName("lblStart");
    radioButton1_ = new QRadioButton("Start a new project.", page);
    radioButton1_->setObjectName("RadioButton1");
    radioButton1_->setChecked(true);
    radioButton2_ = new QRadioButton("Open an existing project.", page);
    radioButton2_->setObjectName("RadioButton2");
    // The filter turns a double-click on "Open an existing project" into Next; see eventFilter.
    radioButton2_->installEventFilter(this);

    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);
    column->addWidget(lblStart);
    auto* choices = new QVBoxLayout;
    choices->setContentsMargins(16, 0, 0, 0);
    choices->addWidget(radioButton1_);
    choices->addWidget(radioButton2_);
    column->addLayout(choices);
    column->addStretch(1);
    return page;
}

QWidget* TForm1::Sheet(int page)
{
    // A page is built once; later calls return the stored sheet.
    if (auto found = sheets_.find(page); found != sheets_.end())
        return found->second;
    QWidget* content = BuildPage(page);
    auto* sheet = new QWidget;
    sheet->setObjectName(QString("pg%1").arg(page));
    auto* fill = new QVBoxLayout(sheet);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(content);
    pgwPages_->addWidget(sheet);
    sheets_[page] = sheet;
    // Help texts and the tab chain are redone for each new sheet, so its controls get their help
    // and join the chain.
    LoadHelpTexts(sheet);
    // A new sheet's controls are appended at the end of the focus chain. ArrangeTabChain moves the
    // buttons and side-bar links behind them again.
    ArrangeTabChain();
    return sheet;
}

QWidget* TForm1::BuildPage(int page)
{
    switch (page) {
    case 0:
        return BuildStartPage();
    case 1:
        product_ = new ProductPage(prompter_);
        product_->SetBrowseFolder(ManagerFolder().string());
        JoinProject(product_);
        return product_;
    case 2:
        // Product() builds page 1 first if needed. The client files dialog is reached only through
        // a callback, so CFiles makes it on first use.
        agent_ = new AgentPage(prompter_, *client_, Product(), [this]() -> dialogs::TfmCFiles& { return CFiles(); });
        // The entries live in the client: a new project's are cleared when it is reset.
        agent_->LoadFrom(*client_);
        ConnectPage(agent_);
        return agent_;
    case 3:
        schedule_ = new SchedulePage;
        JoinProject(schedule_);
        return schedule_;
    case 4:
        wizard_ = new WizardOptionsPage;
        JoinProject(wizard_);
        return wizard_;
    case 5:
        internet_ = new InternetOptionsPage;
        JoinProject(internet_);
        return internet_;
    case 6:
        messages_ = new MessagesPage;
        JoinProject(messages_);
        return messages_;
    case 7:
        serverFiles_ = new ServerFilesPage(
            prompter_, *server_, Product(), [this]() -> dialogs::TfmSFiles& { return SFiles(); },
            [this] { return OutputFolder(ManagerFolder(), Product().ExecName()); });
        serverFiles_->SetTargetFiller([this](dialogs::TfmSFiles::Target& target) { FillServerFileTarget(target); });
        // Channel choices live in channels_ and are read and written only through these two
        // callbacks; setting one marks the project modified.
        serverFiles_->SetChannelStore({[this](const std::string& entry) { return ChannelOf(entry); },
                                       [this](const std::string& entry, const std::string& channel) {
                                           channels_[entry] = channel;
                                           modified_ = true;
                                       }});
        return serverFiles_;
    case 8:
        finish_ = new FinishPage(prompter_);
        // The Finish page starts from the window's signing_ and mediaExpiry_, and its changes flow
        // back into them.
        finish_->SetSigning(signing_);
        connect(finish_, &FinishPage::signingChanged, this, [this](bool on) {
            signing_ = on;
            modified_ = true;
            // The instructions depend on signing, so they are rebuilt at once.
            BuildInstructions();
        });
        finish_->SetMediaExpiry(mediaExpiry_);
        connect(finish_, &FinishPage::mediaExpiryChanged, this, [this](bool on) {
            mediaExpiry_ = on;
            modified_ = true;
        });
        connect(finish_, &FinishPage::checkDeploymentClicked, this, [this] { Guarded([&] { CheckDeployment(); }); });
        return finish_;
    case 9:
        options_ = new OptionsPage;
        options_->SetOptions(helpBubble_, checkUpdates_);
        // The note reflects the mode at the time the page is built; CheckForUpdate updates it
        // later.
        options_->SetSelfUpdateNote(OptionsPageNote(SelfUpdateModeNow()));
        connect(options_, &OptionsPage::optionChanged, this, &TForm1::cbOptionsClick);
        connect(options_, &OptionsPage::checkNowClicked, this, &TForm1::Button1Click);
        return options_;
    case 11:
        return new AboutPage(ManagerVersionCaption(), ProductIcon());
    default:
        // Page 10, and any other unlisted number, throws std::out_of_range; reached from a
        // handler, Guarded shows it as an error.
        throw std::out_of_range("no page " + std::to_string(page));
    }
}

template <class Page>
void TForm1::JoinProject(Page* page)
{
    // Each project page starts from its reset state and loads the client only when a project is
    // open, so a page first built after opening shows the opened values.
    page->Reset();
    if (projectOpened_)
        page->LoadFrom(*client_);
    ConnectPage(page);
}

ProductPage& TForm1::Product()
{
    // Sheet builds the page if needed, so product_ is set before it is dereferenced; the accessors
    // below follow the same pattern.
    Sheet(1);
    return *product_;
}

AgentPage& TForm1::Agent()
{
    Sheet(2);
    return *agent_;
}

SchedulePage& TForm1::Schedule()
{
    Sheet(3);
    return *schedule_;
}

WizardOptionsPage& TForm1::Wizard()
{
    Sheet(4);
    return *wizard_;
}

InternetOptionsPage& TForm1::Internet()
{
    Sheet(5);
    return *internet_;
}

MessagesPage& TForm1::Messages()
{
    Sheet(6);
    return *messages_;
}

ServerFilesPage& TForm1::ServerFiles()
{
    Sheet(7);
    return *serverFiles_;
}

FinishPage& TForm1::Finish()
{
    Sheet(8);
    return *finish_;
}


dialogs::TfmCFiles& TForm1::CFiles()
{
    // Made on first use; it lasts as long as the window.
    if (!cFiles_)
        cFiles_ = std::make_unique<dialogs::TfmCFiles>(prompter_);
    return *cFiles_;
}

dialogs::TfmSFiles& TForm1::SFiles()
{
    if (!sFiles_)
        sFiles_ = std::make_unique<dialogs::TfmSFiles>(prompter_);
    return *sFiles_;
}

void TForm1::BuildClientPages()
{
    // Builds every page from Product to Custom Messages without showing any of them.
    for (int page = 1; page <= 6; ++page)
        Sheet(page);
}

void TForm1::ReadManagerOptions()
{
    // Setting the boxes stores nothing: the window is not ready yet.
    const ManagerOptions stored = ReadOptions();
    helpBubble_ = stored.help;
    checkUpdates_ = stored.checkUpdates;
    dialogs::SetHelpEnabled(helpBubble_);
    // Only an option that is on at start arms the delayed check; turning it on later does not
    // start the timer.
    if (checkUpdates_)
        timer1_->start();
}

void TForm1::cbOptionsClick()
{
    // Changes that arrive before formReady_ are not stored.
    if (!formReady_)
        return;
    // A store that cannot be written leaves the boxes as they are and shows nothing.
    if (!WriteOptions({options_->HelpBubble(), options_->CheckUpdates()}))
        return;
    // The window's copies and the help-bubble switch change only after both values have been
    // written.
    helpBubble_ = options_->HelpBubble();
    checkUpdates_ = options_->CheckUpdates();
    dialogs::SetHelpEnabled(helpBubble_);
}

void TForm1::Timer1Timer()
{
    timer1_->stop();
    // A quiet check: no message when there is no newer version.
    Guarded([&] { CheckForUpdate(false); });
}

void TForm1::Button1Click()
{
    // The Check-now button also announces that there is no newer version.
    Guarded([&] { CheckForUpdate(true); });
}

network::SelfUpdater& TForm1::SelfUpdater() const
{
    // With the wizard as its view.
    if (!selfUpdater_)
        selfUpdater_ = network::Net().MakeSelfUpdater(prompter_, const_cast<TForm1*>(this), SelfUpdateSetupOf(makerKey_));
    return *selfUpdater_;
}

void TForm1::SetMakerPublicKey(const std::string& key)
{
    makerKey_ = key;
    // A key set before the component exists is used when the component is made; a key set
    // afterwards is handed to it directly.
    if (selfUpdater_)
        selfUpdater_->SetPublicKey(key);
}

SelfUpdateMode TForm1::SelfUpdateModeNow() const
{
    // Before the component exists, a non-empty makerKey_ counts as having a key.
    const bool hasKey = selfUpdater_ ? selfUpdater_->HasPublicKey() : !makerKey_.empty();
    return SelfUpdateModeOf(hasKey, ownFilesWritable_());
}

void TForm1::CheckForUpdate(bool announceNoUpdate)
{
    const bool ownFolder = ownFilesWritable_();
    // The component keeps its log in the application folder: not in one that is not ours.
    network::SelfUpdater& updater = SelfUpdater();
    // The folder is checked before the component is made and is passed to SetLogFile.
    updater.SetLogFile(ownFolder);
    const SelfUpdateMode mode = SelfUpdateModeOf(updater.HasPublicKey(), ownFolder);
    // The options note follows the mode found now, which can differ from the mode when the page
    // was built.
    if (options_)
        options_->SetSelfUpdateNote(OptionsPageNote(mode));
    if (mode == SelfUpdateMode::Install)
        updater.CheckForUpdate(announceNoUpdate);
    else
        updater.CheckWithoutInstalling(announceNoUpdate, CheckOnlyNote(mode));
}

void TForm1::BuildInstructions()
{
    const std::string folder = OutputFolder(ManagerFolder(), Product().ExecName());
    // The launch box is looked up by object name on the Wizard page; if it is missing, launching
    // counts as off.
    const auto* launchApp = Wizard().findChild<QCheckBox*>("cbLaunchApp");
    InstructionsClient client{Product().Title(), Product().ExecName(), launchApp && launchApp->isChecked(),
                              folder};
    client.signing = signing_;
    // Each entry's file on its channel: the one its update is set up and signed in.
    TvlClient published;
    published.InfoFiles = client_->InfoFiles;
    // Each entry's file name is replaced by the server file of its channel before the instructions
    // are built.
    for (int i = 0; i < published.InfoFiles.Count(); ++i) {
        TInfoFile& entry = published.InfoFiles.Item(i);
        entry.FileName = ServerFileOf(entry.FileName);
    }
    // Patch lists are asked for only when signing is on. Each one reads the entry's server
    // information file under the output folder, together with that folder's vl.pub, and an entry
    // without such a file gets an empty list.
    if (signing_)
        client.patchFiles = [&folder](const std::string& entryName) {
            const std::filesystem::path path = ServerInfoPath(folder, entryName);
            return path.empty() ? std::vector<std::string>{}
                                : network::Net().PatchListFiles(path.string(), folder + "/vl.pub");
        };
    Finish().ShowInstructions(manager::BuildInstructions(
        client, published.InfoFiles, [&folder](const std::string& entryName, TvlServer& server) {
            // Each entry's server information is read from the output folder.
            return ReadServerInfo(ServerInfoPath(folder, entryName), server);
        }));
}

void TForm1::ShowRollout()
{
    std::vector<std::string> names;
    for (int i = 0; i < client_->InfoFiles.Count(); ++i)
        names.push_back(ServerFileOf(client_->InfoFiles.Item(i).FileName));
    std::string keyFile;
    // A key file is passed only when signing is on, the project has a file name and the key file
    // exists; otherwise the name is empty.
    if (signing_ && !projectFileName_.empty()) {
        keyFile = network::Net().KeyFileOf(projectFileName_);
        std::error_code ec;
        if (!std::filesystem::exists(keyFile, ec))
            keyFile.clear();
    }
    // Released names use the channel's server file, as in BuildInstructions.
    Finish().Rollout().ShowReleases(names, OutputFolder(ManagerFolder(), Product().ExecName()), keyFile);
}

void TForm1::MarkPageLink(int page)
{
    if (LinkView* link = sideBar_->link(page))
        link->setMarked(true);
}

void TForm1::UnmarkPageLink(int page)
{
    if (LinkView* link = sideBar_->link(page))
        link->setMarked(false);
}

void TForm1::ShowPage(int page)
{
    // Moving from the Start page to Product may save the old project, then starts a new one, and
    // opens an existing project when the second choice is checked. A cancelled save keeps the
    // Start page.
    if (page == 1 && currentPage_ == 0) {
        if (!SaveBeforeLeaving())
            return;
        ResetProject();
        if (radioButton2_->isChecked())
            OpenProject();
    }

    UnmarkPageLink(currentPage_);
    currentPage_ = page;
    pgwPages_->setCurrentWidget(Sheet(page));
    MarkPageLink(page);

    // Pages 0 to 8 form the wizard sequence. On Options and About, both Back and Next are
    // disabled.
    const bool inSequence = page <= 8;
    btnBack_->setEnabled(inSequence && page != 0);
    btnNext_->setEnabled(inSequence);
    if (inSequence)
        btnNext_->setText(page == 8 ? " &Finish" : " &Next >");

    const PageInfo& info = Info(page);
    header_->setText(info.group);
    label1_->setText(info.caption);
    label2_->setText(info.description);

    FocusPage(page);

    // Sheet(page) above has built the page, so agent_ and serverFiles_ are set here.
    switch (page) {
    case 2:
        agent_->OnShow();
        break;
    case 7: {
        // The entries are the client's, also while the Agent page is not built.
        std::vector<std::string> names;
        for (int i = 0; i < client_->InfoFiles.Count(); ++i)
            names.push_back(client_->InfoFiles.Item(i).FileName);
        serverFiles_->OnShow(names);
        break;
    }
    case 8:
        BuildInstructions();
        ShowRollout();
        // Finish cannot save until the product has a file name, a version and a date stamp.
        if (Product().ExecName().empty() || Product().Version().empty() || Product().DateStamp().empty())
            btnNext_->setEnabled(false);
        break;
    default:
        break;
    }
}

bool TForm1::SaveBeforeLeaving()
{
    if (!modified_)
        return true;
    // Asked only when something changed.
    const MsgResult answer = prompter_.Message(MsgKind::Confirmation, "Vellum", kSaveQuestion, MsgButtons::YesNoCancel);
    if (answer == MsgResult::Cancel)
        return false;
    if (answer == MsgResult::Yes) {
        // Saving begins a new project and shows the Start page, as on closing; the author's choice
        // on it stands.
        const bool open = radioButton2_->isChecked();
        SaveProject();
        radioButton2_->setChecked(open);
        // The save dialog was cancelled: nothing is lost, nothing is left.
        if (modified_)
            return false;
    }
    return true;
}

void TForm1::FocusPage(int page)
{
    // Before formReady_ the Start page takes no focus; the constructor calls FocusPage(0) once the
    // window is ready.
    if (page == 0 && !formReady_)
        return;
    // The style draws the focus only after a keyboard focus change; entering a page counts as one,
    // so that the control that takes the keys shows it, however the page was reached.
    setAttribute(Qt::WA_KeyboardFocusChange);
    // The Wizard Options page is entered at its cbMode control when that control is found.
    if (page == 4) {
        if (auto* mode = findChild<QWidget*>("cbMode")) {
            mode->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // The page's first control in tab order, or the page itself when it has none.
    QWidget* sheet = sheets_.at(page);
    auto takesFocus = [sheet](QWidget* w) {
        return sheet->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
               w->isVisibleTo(sheet);
    };
    QWidget* first = sheet->nextInFocusChain();
    // Walks the focus chain from the sheet to the first visible, enabled control inside it that
    // takes Tab focus. If there is none, the walk comes back to the sheet itself.
    while (first != sheet && !takesFocus(first))
        first = first->nextInFocusChain();
    GroupEntry(first)->setFocus(Qt::TabFocusReason);
}

void TForm1::ArrangeTabChain()
{
    // The resulting order is the page controls, then Back, Next and Cancel, then the side-bar
    // widgets that take Tab focus.
    std::vector<QWidget*> last = {btnBack_, btnNext_, btnCancel_};
    for (QWidget* w : sideBar_->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus)
            last.push_back(w);
    // The window closes its own chain: the last widget that takes focus before it is the tail
    // (setTabOrder ignores a widget that takes none).
    for (QWidget* w : last) {
        // The window's previous widget in the chain is its last one. Each setTabOrder makes w the
        // new tail, so the list ends up in this order.
        QWidget* tail = previousInFocusChain();
        while (tail != this && tail->focusPolicy() == Qt::NoFocus)
            tail = tail->previousInFocusChain();
        if (tail != this && tail != w)
            setTabOrder(tail, w);
    }
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter with Ctrl, Shift or Alt goes to QWidget; only the keypad flag is allowed.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    QWidget* focused = focusWidget();
    // A focused push or tool button is clicked. On any other control, Enter means Next when Next
    // is enabled.
    if (qobject_cast<QPushButton*>(focused) || qobject_cast<QToolButton*>(focused))
        static_cast<QAbstractButton*>(focused)->click();
    else if (btnNext_->isEnabled())
        btnNext_->click();
}

void TForm1::btnNextClick()
{
    Guarded([&] {
        // Pages 0 to 7 move one page on, page 8 saves the project, and Options and About do
        // nothing.
        if (currentPage_ >= 0 && currentPage_ <= 7)
            ShowPage(currentPage_ + 1);
        else if (currentPage_ == 8)
            SaveProject();
    });
}

void TForm1::btnBackClick()
{
    Guarded([&] {
        // Back works only from Product to Finish; Start, Options and About stay where they are.
        if (currentPage_ >= 1 && currentPage_ <= 8)
            ShowPage(currentPage_ - 1);
    });
}

// close() runs closeEvent, which may keep the window open.
void TForm1::btnCancelClick() { close(); }

void TForm1::EditChange()
{
    // Edits made while the window is being set up are not changes to the project.
    if (formReady_)
        modified_ = true;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == radioButton2_ && event->type() == QEvent::MouseButtonDblClick) {
        btnNextClick();
        // Returning true keeps the radio button from handling the double-click itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // FormCloseQuery.
    if (modified_) {
        // Cancel (and Escape with it) keeps the window and the project, as the Start page's
        // question does: only No throws the changes away.
        MsgResult answer =
            prompter_.Message(MsgKind::Confirmation, "Vellum", kSaveQuestion, MsgButtons::YesNoCancel);
        if (answer == MsgResult::Cancel) {
            event->ignore();
            return;
        }
        if (answer == MsgResult::Yes) {
            try {
                // If the save throws, the window stays open with its content instead of closing on
                // a half-done save.
                SaveProject();
            } catch (const std::exception& e) {
                // The save stopped on bad input: keep the window and its content.
                prompter_.Message(MsgKind::Error, "Vellum", e.what(), MsgButtons::Ok);
                event->ignore();
                return;
            }
        }
    }
    // Reached with nothing modified, after No, or after a save that did not throw.
    event->accept();
}

}  // namespace vellum::manager
