// The update files page: the files that make up the update, where each one goes and its size.
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "dialogs/TfmSFiles.h"
#include "dialogs/TfmSFilesWidgets.h"
#include "model/Enums.h"
#include "model/Text.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"

namespace vellum::dialogs {

namespace {

using gui::NewEdit;
using gui::NewLabel;
using gui::Q;

enum Column { kFileColumn, kTargetColumn, kTargetDirColumn, kSubDirColumn, kSizeColumn };
constexpr int kTokenCount = static_cast<int>(TvlTargetDir::tdSystemDrive) + 1;

constexpr const char* kFileFilter = "Executable Files (*.exe *.sh *.run *.AppImage);;All Files (*)";

std::string TokenText(int index)
{
    return std::string(TargetDirDisplayToken(static_cast<TvlTargetDir>(index < 0 || index >= kTokenCount ? 0 : index)));
}

// The target as the list shows it: the token, then " /" and the sub-directory when there is one.
QString TargetText(int index, const std::string& subDir)
{
    const std::string sub = TrimText(subDir);
    return Q(TrimText(TokenText(index)) + (sub.empty() ? "" : " /" + sub));
}

// What the page refuses, and why.
void Refuse(const std::string& text)
{
    platform::CurrentPrompter().Message(platform::MsgKind::Warning, "Vellum", text, platform::MsgButtons::Ok);
}

}  // namespace

QWidget* TfmSFiles::BuildFilesPage()
{
    auto* page = new QWidget;
    page->setObjectName("psFiles");

    QLabel* label3 = NewLabel("Label3", "File Name:", page);
    fileNames_[1] = sfiles::NewBoldLabel("lblFName2", "", page);
    QLabel* label4 = NewLabel("Label4", "File:", page);
    eFiles1_ = NewEdit("eFiles1", page);
    speedButton1_ = sfiles::NewFolderButton("SpeedButton1", page);
    QLabel* lFileSize = NewLabel("lFileSize", "File Size:", page);
    eFileSize_ = NewEdit("eFileSize", page);
    eFileSize_->setText("0");
    eFileSize_->setMaxLength(20);
    eFileSize_->setValidator(new QRegularExpressionValidator(QRegularExpression("[-+]?[0-9]*"), eFileSize_));
    eFileSize_->setMaximumWidth(110);
    QLabel* label20 = NewLabel("Label20", "bytes", page);
    auto* lvFileSize = new QPushButton("Get si&ze from file...", page);
    lvFileSize->setObjectName("lvFileSize");
    label5_ = NewLabel("Label5", "Target Directory:", page);
    QStringList tokens;
    for (int i = 0; i < kTokenCount; ++i)
        tokens << Q(TokenText(i));
    cbFiles1_ = sfiles::NewList("cbFiles1", tokens, page);
    label9_ = sfiles::NewBoldLabel("Label9", "/", page);
    eFiles2_ = NewEdit("eFiles2", page);
    QLabel* label17 = NewLabel("Label17", "Files:", page);

    gridView1_ = new QTreeWidget(page);
    gridView1_->setObjectName("GridView1");
    gridView1_->setColumnCount(5);
    gridView1_->setHeaderLabels({"Files", "Target Directory", "TargetDir", "SubDir", "FileSize"});
    gridView1_->setRootIsDecorated(false);
    gridView1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridView1_->setSelectionMode(QAbstractItemView::SingleSelection);
    gridView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridView1_->setColumnHidden(kTargetDirColumn, true);
    gridView1_->setColumnHidden(kSubDirColumn, true);
    QHeaderView* header = gridView1_->header();
    // The widths are set by FitFileColumns whenever the rows or the list's width change; a text
    // too long for its column loses its middle (the whole text shows in its tooltip).
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    gridView1_->setTextElideMode(Qt::ElideMiddle);
    gridView1_->viewport()->installEventFilter(this);

    btnFilesAdd_ = new QPushButton("&Add", page);
    btnFilesAdd_->setObjectName("btnFilesAdd");
    btnFilesAdd_->setEnabled(false);
    btnFilesDelete_ = new QPushButton("&Delete", page);
    btnFilesDelete_->setObjectName("btnFilesDelete");
    btnFilesDelete_->setEnabled(false);

    QGridLayout* grid = sfiles::NewPageGrid(page);
    grid->addWidget(label3, 0, 0);
    grid->addWidget(fileNames_[1], 0, 1, 1, 4);
    grid->addWidget(label4, 1, 0);
    QHBoxLayout* fileRow = sfiles::NewRow();
    fileRow->addWidget(eFiles1_, 1);
    fileRow->addWidget(speedButton1_);
    grid->addLayout(fileRow, 1, 1, 1, 4);
    grid->addWidget(lFileSize, 2, 0);
    QHBoxLayout* sizeRow = sfiles::NewRow();
    sizeRow->addWidget(eFileSize_);
    sizeRow->addWidget(label20);
    sizeRow->addSpacing(12);
    sizeRow->addWidget(lvFileSize);
    sizeRow->addStretch(1);
    grid->addLayout(sizeRow, 2, 1, 1, 4);
    grid->addWidget(label5_, 3, 0);
    QHBoxLayout* targetRow = sfiles::NewRow();
    targetRow->addWidget(cbFiles1_);
    targetRow->addWidget(label9_);
    targetRow->addWidget(eFiles2_, 1);
    grid->addLayout(targetRow, 3, 1, 1, 4);
    grid->addWidget(label17, 4, 0, Qt::AlignTop);
    grid->addWidget(gridView1_, 4, 1, 1, 3);
    auto* listButtons = new QVBoxLayout;
    listButtons->setSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
    listButtons->addWidget(btnFilesAdd_);
    listButtons->addWidget(btnFilesDelete_);
    listButtons->addStretch(1);
    grid->addLayout(listButtons, 4, 4);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(4, 1);

    eFiles1_->installEventFilter(this);
    connect(speedButton1_, &QPushButton::clicked, this, &TfmSFiles::PickServerFile);
    connect(lvFileSize, &QPushButton::clicked, this, &TfmSFiles::SizeFromLocalFile);
    connect(eFiles1_, &QLineEdit::textChanged, this, &TfmSFiles::ApplyFileTextRule);
    connect(btnFilesAdd_, &QPushButton::clicked, this, &TfmSFiles::AddClicked);
    connect(btnFilesDelete_, &QPushButton::clicked, this, &TfmSFiles::DeleteClicked);
    connect(gridView1_, &QTreeWidget::itemSelectionChanged, this, &TfmSFiles::ApplyListRule);
    return page;
}

void TfmSFiles::ResetFilesPage()
{
    cbFiles1_->setCurrentIndex(0);
    eFiles1_->clear();
    eFiles2_->clear();
    gridView1_->clear();
    ApplyListRule();
}

// The size as wide as its texts; then the file name, as wide as its longest name while the
// target keeps room for its caption; the target takes what is left. A long target so never
// squeezes the names, which are what the publisher reads the list for.
void TfmSFiles::FitFileColumns()
{
    QHeaderView* header = gridView1_->header();
    // As wide as the column's texts and its caption.
    const auto wanted = [&](int column) {
        gridView1_->resizeColumnToContents(column);
        return gridView1_->columnWidth(column);
    };
    const int spare = gridView1_->viewport()->width() - wanted(kSizeColumn);
    const int targetLeast = header->sectionSizeHint(kTargetColumn);
    const int file = std::max(std::min(wanted(kFileColumn), spare - targetLeast), header->sectionSizeHint(kFileColumn));
    const int target = std::max(std::min(wanted(kTargetColumn), spare - file), targetLeast);
    header->resizeSection(kSizeColumn, wanted(kSizeColumn));
    header->resizeSection(kTargetColumn, target);
    // Room left over goes to the file name.
    header->resizeSection(kFileColumn, std::max(file, spare - target));
}

void TfmSFiles::ApplyFileTextRule() { btnFilesAdd_->setEnabled(!eFiles1_->text().trimmed().isEmpty()); }

// Delete takes the selected row: with none selected (as after loading) it is off.
void TfmSFiles::ApplyListRule()
{
    btnFilesDelete_->setEnabled(!gridView1_->selectedItems().isEmpty());
    FitFileColumns();
}

// Reads the length with open(2) and fstat(2) rather than a Qt or standard-library call: a FIFO
// must be refused without blocking on it, which only O_NONBLOCK gives.
std::int64_t TfmSFiles::FileSizeOf(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular ? static_cast<std::int64_t>(info.st_size) : -1;
}

void TfmSFiles::PickServerFile()
{
    const std::string folder = tEdit3_->text().toStdString();
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        Refuse("Directory \"" + folder + "\" does not exist.\r\nReturn to previous page and correct directory path.");
        return;
    }
    const auto chosen = platform::CurrentPrompter().OpenFile("Open", folder, kFileFilter);
    if (!chosen)
        return;
    // An exact, case-sensitive prefix: a file from any other folder is refused.
    if (chosen->compare(0, folder.size(), folder) != 0) {
        Refuse("Directory changed. Expecting: \"" + folder + "\"");
        return;
    }
    eFiles1_->setText(Q(chosen->substr(folder.size())));
    eFileSize_->setText(QString::number(FileSizeOf(*chosen)));
}

// Starts where the update's files are on this computer when the location page names that
// folder, and offers every file: an update is made of files of any kind.
void TfmSFiles::SizeFromLocalFile()
{
    const std::string local = RedirectSelected() ? std::string() : LocalFolder();
    std::error_code error;
    const std::string start = !local.empty() && std::filesystem::is_directory(local, error) ? local : platform::AppDir();
    const auto chosen = platform::CurrentPrompter().OpenFile("Open", start, "All Files (*)");
    eFileSize_->setText(chosen ? QString::number(FileSizeOf(*chosen)) : QString("0"));
}

void TfmSFiles::AddClicked()
{
    const bool redirect = RedirectSelected();
    std::int64_t size = 0;
    if (!redirect) {
        const QString sizeText = eFileSize_->text().trimmed();
        bool number = true;
        if (!sizeText.isEmpty() && sizeText != "-" && sizeText != "+")
            size = sizeText.toLongLong(&number);
        if (!number || size > INT32_MAX || size < INT32_MIN) {
            Refuse("The file size " + sizeText.toStdString() +
                   " does not fit into a server information file, which holds sizes of at most 2147483647 "
                   "bytes. Split the file into smaller ones.");
            return;
        }
    }

    // The file is named relative to the server path: that path when it was typed along, and any
    // leading separator, come off.
    std::string file = platform::ToNativeSeparators(eFiles1_->text().toStdString());
    const std::string folder = tEdit3_->text().toStdString();
    if (!folder.empty() && file.compare(0, folder.size(), folder) == 0)
        file.erase(0, folder.size());
    const std::size_t name = file.find_first_not_of('/');
    file.erase(0, name == std::string::npos ? file.size() : name);

    if (redirect)
        AppendRow(file, -1, {}, 0);
    else
        AppendRow(file, cbFiles1_->currentIndex(), platform::ToNativeSeparators(eFiles2_->text().toStdString()),
                  size);
    if (!gridView1_->currentItem())
        gridView1_->setCurrentItem(gridView1_->topLevelItem(0));
    ApplyListRule();
    btnNext_->setEnabled(true);

    eFiles1_->clear();
    eFileSize_->setText("0");
    cbFiles1_->setCurrentIndex(0);
    eFiles2_->clear();
    eFiles1_->setFocus();
}

// One row; `targetDir` -1 leaves the target columns empty (a redirection lists the address only).
void TfmSFiles::AppendRow(const std::string& file, int targetDir, const std::string& subDir, std::int64_t size)
{
    auto* row = new QTreeWidgetItem(gridView1_);
    row->setText(kFileColumn, Q(file));
    row->setToolTip(kFileColumn, Q(file));
    row->setText(kTargetDirColumn, QString::number(targetDir < 0 ? 0 : targetDir));
    row->setText(kSizeColumn, QString::number(size));
    row->setTextAlignment(kSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    if (targetDir >= 0) {
        row->setText(kTargetColumn, TargetText(targetDir, subDir));
        row->setToolTip(kTargetColumn, TargetText(targetDir, subDir));
        row->setText(kSubDirColumn, Q(subDir));
    }
}

void TfmSFiles::DeleteClicked()
{
    const QList<QTreeWidgetItem*> selected = gridView1_->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* current = selected.constFirst();
    const int row = gridView1_->indexOfTopLevelItem(current);
    delete gridView1_->takeTopLevelItem(row);
    ApplyListRule();
    if (gridView1_->topLevelItemCount() > 0) {
        gridView1_->setCurrentItem(gridView1_->topLevelItem(row > 0 ? row - 1 : 0));
        gridView1_->setFocus();
    } else {
        btnNext_->setEnabled(false);
    }
}

}  // namespace vellum::dialogs
