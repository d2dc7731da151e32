#include "manager/pages/ServerFilesPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dialogs/NamedWidgets.h"
#include "dialogs/TfmSFiles.h"
#include "manager/pages/ProductPage.h"
#include "manager/pages/ServerInfoFile.h"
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
    explicit PathLabel(QWidget* parent) : QLabel(parent)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect box = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, box.width());
        style()->drawItemText(&painter, box, static_cast<int>(alignment()) | Qt::TextSingleLine, palette(),
                              isEnabled(), shown, foregroundRole());
    }
};

// Values read from a file are shown as they are, never as markup.
QLabel* ValueLabel(QLabel* label, const char* name)
{
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

ServerFilesPage::ServerFilesPage(vellum::TvlServer& server, const ProductPage& product,
                                 DialogSource dialog, std::function<std::string()> outputFolder,
                                 QWidget* parent)
    : QWidget(parent), server_(server), product_(product), dialog_(std::move(dialog)), outputFolder_(std::move(outputFolder))
{
    auto* frame = new QGroupBox("Server Update Files", this);
    frame->setObjectName("HeaderView3");
    GridView2_ = new QTableWidget(0, 1, frame);
    GridView2_->setObjectName("GridView2");
    GridView2_->setHorizontalHeaderLabels({"Update Name"});
    GridView2_->horizontalHeader()->setStretchLastSection(true);
    GridView2_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    GridView2_->verticalHeader()->hide();
    GridView2_->verticalHeader()->setDefaultSectionSize(GridView2_->fontMetrics().height() + 4);
    GridView2_->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridView2_->setSelectionMode(QAbstractItemView::SingleSelection);
    GridView2_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridView2_->setTabKeyNavigation(false);  // Tab leaves the list; the arrows move in it
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(GridView2_);

    btnSetup_ = new QPushButton("&Setup", this);
    btnSetup_->setObjectName("btnServerFileSetup");
    btnSetup_->setEnabled(false);

    lblUpdateMethod_ = ValueLabel(new QLabel(this), "lblUpdateMethod");
    elFileDir_ = ValueLabel(new PathLabel(this), "elFileDir");
    lblVerDate_ = ValueLabel(new QLabel(this), "lblVerDate");
    lblVerNum_ = ValueLabel(new QLabel(this), "lblVerNum");

    auto* filesFrame = new QFrame(this);
    filesFrame->setObjectName("pnlFileList");
    filesFrame->setFrameShape(QFrame::StyledPanel);
    reFileList_ = new QPlainTextEdit(filesFrame);
    reFileList_->setObjectName("reFileList");
    // Read-only and out of the tab order, but scrollable: a long list must stay readable.
    reFileList_->setReadOnly(true);
    reFileList_->setFocusPolicy(Qt::NoFocus);
    reFileList_->setFrameShape(QFrame::NoFrame);
    reFileList_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* filesLayout = new QVBoxLayout(filesFrame);
    filesLayout->setContentsMargins(1, 1, 1, 1);
    filesLayout->addWidget(reFileList_);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnSetup_);
    buttons->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(NewLabel("lblServerFiles", "Files:", this), 0, Qt::AlignTop);
    top->addWidget(frame, 1);
    top->addLayout(buttons);

    auto* details = new QGridLayout;
    details->addWidget(NewLabel("lUpdateMethod", "Update Method:", this), 0, 0);
    details->addWidget(lblUpdateMethod_, 0, 1, 1, 3);
    details->addWidget(NewLabel("lblFileDir", "File Directory:", this), 1, 0);
    details->addWidget(elFileDir_, 1, 1, 1, 3);
    details->addWidget(NewLabel("lDateStamp", "Date Stamp:", this), 2, 0);
    details->addWidget(lblVerDate_, 2, 1);
    details->addWidget(NewLabel("lVersion", "Version:", this), 2, 2, Qt::AlignRight);
    details->addWidget(lblVerNum_, 2, 3);
    details->addWidget(NewLabel("lblUpdateFiles", "Updated Files: ", this), 3, 0, Qt::AlignTop);
    details->addWidget(filesFrame, 3, 1, 1, 3);
    details->setColumnStretch(1, 1);
    details->setColumnStretch(3, 1);
    details->setRowStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addLayout(top, 1);
    layout->addLayout(details, 1);

    connect(GridView2_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            ShowDetails(row);
    });
    connect(GridView2_, &QTableWidget::cellDoubleClicked, this, [this]() {
        if (btnSetup_->isEnabled())
            Setup();
    });
    connect(btnSetup_, &QPushButton::clicked, this, &ServerFilesPage::Setup);
}

void ServerFilesPage::Reset()
{
    GridView2_->setRowCount(0);
    btnSetup_->setEnabled(false);
    ClearDetails();
}

void ServerFilesPage::OnShow(const std::vector<std::string>& entryNames)
{
    {
        // The rows are refilled quietly: only the selection below reads a file.
        const QSignalBlocker quiet(GridView2_);
        GridView2_->setRowCount(0);
        GridView2_->setRowCount(static_cast<int>(entryNames.size()));
        for (int row = 0; row < GridView2_->rowCount(); ++row)
            GridView2_->setItem(row, 0, new QTableWidgetItem(Q(entryNames[row])));
    }
    GridView2_->setFocus();
    if (entryNames.empty()) {
        GridView2_->setCurrentCell(-1, -1);
        btnSetup_->setEnabled(false);
        ClearDetails();
        return;
    }
    SelectRow(0);
    btnSetup_->setEnabled(true);
}

int ServerFilesPage::RowCount() const { return GridView2_->rowCount(); }

std::string ServerFilesPage::RowText(int row) const { return GridView2_->item(row, 0)->text().toStdString(); }

void ServerFilesPage::SelectRow(int row)
{
    {
        // Selecting another row would read it through the signal as well; it is read once, here.
        const QSignalBlocker quiet(GridView2_);
        GridView2_->setCurrentCell(row, 0);
    }
    GridView2_->scrollToItem(GridView2_->item(row, 0));
    ShowDetails(row);
}

void ServerFilesPage::Setup()
{
    const int row = GridView2_->currentRow();
    if (row < 0 || row >= RowCount())
        return;
    std::string folder = outputFolder_();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    vellum::dialogs::TfmSFiles::Target target;
    target.fileName = RowText(row);
    target.outputFolder = folder;
    target.securityStamp = product_.SecurityStamp();
    if (fillTarget_)
        fillTarget_(target);
    dialog_().Execute(server_, target);
    SelectRow(row);
    GridView2_->setFocus();
}

void ServerFilesPage::ShowDetails(int row)
{
    ClearDetails();
    if (row < 0 || row >= RowCount())
        return;
    const ServerInfoRead read = ReadServerInfo(ServerInfoPath(outputFolder_(), RowText(row)), server_);
    if (read.outcome == ServerInfoRead::Outcome::Failed) {
        platform::CurrentPrompter().Message(platform::MsgKind::Error, "Vellum", read.error, platform::MsgButtons::Ok);
        return;
    }
    if (read.outcome == ServerInfoRead::Outcome::Missing)
        return;
    lblUpdateMethod_->setText(Q(UpdateMethodText(server_.UpgradeMethod)));
    elFileDir_->setText(Q(ServerLocation(server_)));
    lblVerDate_->setText(Q(server_.VersionDate));
    lblVerNum_->setText(Q(server_.VersionNumber));
    QStringList names;
    for (int i = 0; i < server_.ServerFiles.Count(); ++i)
        names << Q(server_.ServerFiles.Item(i).FileName);
    reFileList_->setPlainText(names.join('\n'));
}

void ServerFilesPage::ClearDetails()
{
    lblUpdateMethod_->clear();
    elFileDir_->clear();
    lblVerDate_->clear();
    lblVerNum_->clear();
    reFileList_->clear();
}

}  // namespace vellum::manager
