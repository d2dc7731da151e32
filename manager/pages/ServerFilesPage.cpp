/*
 * Lists the server-update entries and shows what the selected entry's server information file
 * holds. Each entry has a channel, read and written through a ChannelStore, which picks the file
 * by ChannelServerFile. Selecting a row goes through ShowDetails, which reads the file into
 * server_ and fills the labels. The quiet_ flag stops the selection signal from reading a second
 * time when the code itself moves the selection. Setup opens the dialog from dialog_ on the
 * current entry's file, then re-reads it. outputFolder_ is called each time it is needed, so a
 * changed folder is picked up.
 */
#include "manager/pages/ServerFilesPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "dialogs/NamedWidgets.h"
#include "dialogs/TfmSFiles.h"
#include "manager/pages/EntryList.h"
#include "manager/pages/ProductPage.h"
#include "manager/pages/ServerInfoFile.h"
#include "model/Channel.h"
#include "model/TvlServer.h"
#include "platform/Prompter.h"

namespace vellum::manager {
namespace {

using gui::NewLabel;
using gui::Q;

// A value label that shortens a path too long for it with an ellipsis inside the path, so that
// its beginning and its last folder stay readable; text() keeps the whole path.
class PathLabel : public QLabel {
public:
    // An ignored horizontal size policy keeps a long path from widening the whole page. The paint
    // event elides it instead.
    explicit PathLabel(QWidget* parent) : QLabel(parent)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect box = contentsRect();
        // Middle elision keeps both ends of the path, for example "C:/Projects/…/release".
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, box.width());
        style()->drawItemText(&painter, box, static_cast<int>(alignment()) | Qt::TextSingleLine, palette(),
                              isEnabled(), shown, foregroundRole());
    }
};

// Values read from a file are shown as they are, never as markup.
QLabel* ValueLabel(QLabel* label, const char* name)
{
    label->setObjectName(name);
    // Plain text, so a value holding "<" or "&" is shown literally.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

ServerFilesPage::ServerFilesPage(platform::Prompter& prompter, vellum::TvlServer& server, const ProductPage& product,
                                 DialogSource dialog, std::function<std::string()> outputFolder,
                                 QWidget* parent)
    : QWidget(parent), prompter_(prompter), server_(server), product_(product), dialog_(std::move(dialog)),
      outputFolder_(std::move(outputFolder))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addLayout(NewListRow(), 1);
    layout->addLayout(NewDetailsGrid(), 1);

    connect(entriesView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Moves made by code set quiet_ and read the details themselves; only user moves
                // read here.
                if (!quiet_ && current.row() >= 0)
                    ShowDetails(current.row());
            });
    // The double-click obeys the same rule as the button and does nothing while Setup is disabled.
    connect(entriesView_, &QTableView::doubleClicked, this, [this]() {
        if (setupButton_->isEnabled())
            Setup();
    });
    connect(setupButton_, &QPushButton::clicked, this, &ServerFilesPage::Setup);
}

// The entries, with Setup beside them.
QHBoxLayout* ServerFilesPage::NewListRow()
{
    auto* frame = new QGroupBox("Server Update Files", this);
    frame->setObjectName("HeaderView3");
    // The list view shows names_, so refilling names_ refills the view.
    entriesView_ = NewEntryList("GridView2", &names_, frame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(entriesView_);

    setupButton_ = new QPushButton("&Setup", this);
    setupButton_->setObjectName("btnServerFileSetup");
    // Disabled until OnShow supplies at least one entry.
    setupButton_->setEnabled(false);
    channelBox_ = new QComboBox(this);
    channelBox_->setObjectName("cbChannel");
    channelBox_->setEditable(true);
    channelBox_->setInsertPolicy(QComboBox::NoInsert);
    // Stable and beta are offered. The box is editable, so any valid channel name can be typed.
    channelBox_->addItems({Q(std::string(kStableChannel)), "beta"});
    channelBox_->setEnabled(false);
    channelBox_->setToolTip("The channel the selected entry's releases are published on. Another channel than "
                            "stable has its own server file beside the stable one: app_01-beta.inf for beta.");
    auto* channelLabel = NewLabel("lblChannel", "C&hannel:", this);
    channelLabel->setBuddy(channelBox_);
    // Both a pick from the list and the end of typing commit. TakeChannel returns early when the
    // channel is unchanged, so a second call for the same edit does nothing.
    connect(channelBox_, &QComboBox::activated, this, [this] { TakeChannel(); });
    connect(channelBox_->lineEdit(), &QLineEdit::editingFinished, this, [this] { TakeChannel(); });

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(setupButton_);
    buttons->addSpacing(8);
    buttons->addWidget(channelLabel);
    buttons->addWidget(channelBox_);
    buttons->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(NewLabel("lblServerFiles", "Files:", this), 0, Qt::AlignTop);
    top->addWidget(frame, 1);
    top->addLayout(buttons);
    return top;
}

// What the selected entry's server information file holds.
QGridLayout* ServerFilesPage::NewDetailsGrid()
{
    methodLabel_ = ValueLabel(new QLabel(this), "lblUpdateMethod");
    folderLabel_ = ValueLabel(new PathLabel(this), "elFileDir");
    dateLabel_ = ValueLabel(new QLabel(this), "lblVerDate");
    versionLabel_ = ValueLabel(new QLabel(this), "lblVerNum");

    auto* details = new QGridLayout;
    details->addWidget(NewLabel("lUpdateMethod", "Update Method:", this), 0, 0);
    details->addWidget(methodLabel_, 0, 1, 1, 3);
    details->addWidget(NewLabel("lblFileDir", "File Directory:", this), 1, 0);
    details->addWidget(folderLabel_, 1, 1, 1, 3);
    details->addWidget(NewLabel("lDateStamp", "Date Stamp:", this), 2, 0);
    details->addWidget(dateLabel_, 2, 1);
    details->addWidget(NewLabel("lVersion", "Version:", this), 2, 2, Qt::AlignRight);
    details->addWidget(versionLabel_, 2, 3);
    details->addWidget(NewLabel("lblUpdateFiles", "Updated Files: ", this), 3, 0, Qt::AlignTop);
    details->addWidget(NewFileList(), 3, 1, 1, 3);
    details->setColumnStretch(1, 1);
    details->setColumnStretch(3, 1);
    details->setRowStretch(3, 1);
    return details;
}

// The update's files, one a line, in a frame.
QFrame* ServerFilesPage::NewFileList()
{
    auto* frame = new QFrame(this);
    frame->setObjectName("pnlFileList");
    frame->setFrameShape(QFrame::StyledPanel);
    fileList_ = new QPlainTextEdit(frame);
    fileList_->setObjectName("reFileList");
    // Read-only and out of the tab order, but scrollable: a long list must stay readable.
    fileList_->setReadOnly(true);
    // Out of the tab order but still scrollable, so a long list stays readable.
    fileList_->setFocusPolicy(Qt::NoFocus);
    fileList_->setFrameShape(QFrame::NoFrame);
    fileList_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(fileList_);
    return frame;
}

void ServerFilesPage::Reset()
{
    names_.setStringList({});
    setupButton_->setEnabled(false);
    // Row -1 shows the stable channel and disables the box.
    ShowChannel(-1);
    ClearDetails();
}

void ServerFilesPage::SetChannelStore(ChannelStore store) { channels_ = std::move(store); }

std::string ServerFilesPage::ChannelOf(int row) const
{
    // Without a row or a getter, the entry counts as stable.
    if (row < 0 || row >= RowCount() || !channels_.get)
        return std::string(kStableChannel);
    return channels_.get(RowText(row));
}

// The file name depends on the channel, so changing an entry's channel switches the file read and
// set up.
std::string ServerFilesPage::FileOf(int row) const { return ChannelServerFile(RowText(row), ChannelOf(row)); }

void ServerFilesPage::ShowChannel(int row)
{
    // Blocks the box's own signals while its text is replaced.
    const QSignalBlocker quiet(channelBox_);
    channelBox_->setEditText(Q(ChannelOf(row)));
    // Changing requires a valid row and both store functions.
    channelBox_->setEnabled(row >= 0 && row < RowCount() && channels_.get && channels_.set);
}

void ServerFilesPage::TakeChannel()
{
    const int row = entriesView_->currentIndex().row();
    if (row < 0 || row >= RowCount() || !channelBox_->isEnabled())
        return;
    const std::string channel = channelBox_->currentText().trimmed().toStdString();
    // An unchanged channel neither writes the store nor re-reads the file.
    if (channel == ChannelOf(row))
        return;
    if (!IsChannelName(channel)) {
        // The stored channel is put back in the box before the warning appears, so the rejected
        // text does not stay in it.
        ShowChannel(row);
        prompter_.Message(platform::MsgKind::Warning, "Vellum",
                          "\"" + channel + "\" is not a channel name: use 1 to " +
                              std::to_string(kMaxChannelNameLength) + " letters, digits, '-' or '_', as beta.",
                          platform::MsgButtons::Ok);
        return;
    }
    // The channel is stored before ShowDetails, which then reads the new channel's file.
    channels_.set(RowText(row), channel);
    ShowDetails(row);
}

void ServerFilesPage::OnShow(const std::vector<std::string>& entryNames)
{
    {
        // The rows are refilled quietly: only the selection below reads a file.
        const QScopedValueRollback quiet(quiet_, true);
        QStringList names;
        for (const std::string& name : entryNames)
            names << Q(name);
        // Replacing the list resets the view's current index, and quiet_ keeps that from reading a
        // file.
        names_.setStringList(names);
    }
    entriesView_->setFocus();
    // With no entries, the page is left with nothing selected, Setup disabled and empty details.
    if (entryNames.empty()) {
        entriesView_->setCurrentIndex({});
        setupButton_->setEnabled(false);
        ShowChannel(-1);
        ClearDetails();
        return;
    }
    // Shows the first entry's file, read once through SelectRow.
    SelectRow(0);
    setupButton_->setEnabled(true);
}

int ServerFilesPage::RowCount() const { return names_.rowCount(); }

std::string ServerFilesPage::RowText(int row) const { return names_.index(row, 0).data().toString().toStdString(); }

void ServerFilesPage::SelectRow(int row)
{
    const QModelIndex index = names_.index(row, 0);
    {
        // Selecting another row would read it through the signal as well; it is read once, here.
        const QScopedValueRollback quiet(quiet_, true);
        entriesView_->setCurrentIndex(index);
    }
    entriesView_->scrollTo(index);
    ShowDetails(row);
}

void ServerFilesPage::Setup()
{
    const int row = entriesView_->currentIndex().row();
    if (row < 0 || row >= RowCount())
        return;
    std::string folder = outputFolder_();
    // A slash is appended so the dialog can join file names to the folder directly.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    vellum::dialogs::TfmSFiles::Target target;
    target.fileName = FileOf(row);
    target.channel = ChannelOf(row);
    target.outputFolder = folder;
    target.securityStamp = product_.SecurityStamp();
    // fillTarget_ is optional and may add to the target before the dialog opens.
    if (fillTarget_)
        fillTarget_(target);
    // dialog_ is called for each Setup, and the dialog works on server_ directly.
    dialog_().Execute(server_, target);
    // The row is re-read after the dialog, so the details show the file as it now is.
    SelectRow(row);
    entriesView_->setFocus();
}

void ServerFilesPage::ShowDetails(int row)
{
    // The fields are cleared first, so a failed or missing file leaves them empty, not showing the
    // previous entry.
    ClearDetails();
    ShowChannel(row);
    if (row < 0 || row >= RowCount())
        return;
    const ServerInfoRead read = ReadServerInfo(ServerInfoPath(outputFolder_(), FileOf(row)), server_);
    // A read failure is reported, and the details stay empty.
    if (read.outcome == ServerInfoRead::Outcome::Failed) {
        prompter_.Message(platform::MsgKind::Error, "Vellum", read.error, platform::MsgButtons::Ok);
        return;
    }
    // A file that does not exist yet is not an error; the details simply stay empty.
    if (read.outcome == ServerInfoRead::Outcome::Missing)
        return;
    methodLabel_->setText(Q(UpdateMethodText(server_.UpgradeMethod)));
    folderLabel_->setText(Q(ServerLocation(server_)));
    dateLabel_->setText(Q(server_.VersionDate));
    versionLabel_->setText(Q(server_.VersionNumber));
    QStringList names;
    // Each server file name is shown on its own line, in the order server_ holds them.
    for (int i = 0; i < server_.ServerFiles.Count(); ++i)
        names << Q(server_.ServerFiles.Item(i).FileName);
    fileList_->setPlainText(names.join('\n'));
}

void ServerFilesPage::ClearDetails()
{
    methodLabel_->clear();
    folderLabel_->clear();
    dateLabel_->clear();
    versionLabel_->clear();
    fileList_->clear();
}

}  // namespace vellum::manager
