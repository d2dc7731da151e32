#include "dialogs/SFilesUpdateFilesPage.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "dialogs/SFilesLocationPage.h"
#include "dialogs/TfmSFilesWidgets.h"
#include "model/Enums.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"

namespace vellum::dialogs::sfiles {

namespace {

using gui::NewEdit;
using gui::NewLabel;
using gui::Q;
using Column = UpdateFilesModel::Column;

constexpr const char* kFileFilter = "Executable Files (*.exe *.sh *.run *.AppImage);;All Files (*)";

// What the page refuses, and why.
void Refuse(platform::Prompter& prompter, const std::string& text)
{
    prompter.Message(platform::MsgKind::Warning, "Vellum", text, platform::MsgButtons::Ok);
}

}  // namespace

UpdateFilesPage::UpdateFilesPage(const LocationPage& location, platform::Prompter& prompter, QWidget* parent)
    : QWidget(parent), prompter_(prompter), location_(location)
{
    setObjectName("psFiles");
    CreateControls();
    CreateList();
    LayOut();
    Connect();
}

void UpdateFilesPage::CreateControls()
{
    fileName_ = NewBoldLabel("lblFName2", "", this);
    fileEdit_ = NewEdit("eFiles1", this);
    fileBrowse_ = NewFolderButton("SpeedButton1", this);
    sizeEdit_ = NewEdit("eFileSize", this);
    sizeEdit_->setText("0");
    sizeEdit_->setMaxLength(20);
    sizeEdit_->setValidator(new QRegularExpressionValidator(QRegularExpression("[-+]?[0-9]*"), sizeEdit_));
    sizeEdit_->setMaximumWidth(110);
    sizeFromFile_ = new QPushButton("Get si&ze from file...", this);
    sizeFromFile_->setObjectName("lvFileSize");
    targetLabel_ = NewLabel("Label5", "Target Directory:", this);
    QStringList tokens;
    for (int i = 0; i < UpdateFilesModel::kTargetTokens; ++i)
        tokens << Q(std::string(TargetDirDisplayToken(static_cast<TvlTargetDir>(i))));
    targetList_ = NewList("cbFiles1", tokens, this);
    targetSlash_ = NewBoldLabel("Label9", "/", this);
    subDirEdit_ = NewEdit("eFiles2", this);
}

void UpdateFilesPage::CreateList()
{
    filesView_ = new QTreeView(this);
    filesView_->setObjectName("GridView1");
    filesView_->setModel(&model_);
    filesView_->setRootIsDecorated(false);
    filesView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    filesView_->setSelectionMode(QAbstractItemView::SingleSelection);
    filesView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = filesView_->header();
    // The widths are set by FitColumns whenever the rows or the list's width change; a text too
    // long for its column loses its middle (the whole text shows in its tooltip).
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Hidden only after the resize mode is set: setting it for every section afterwards would
    // count the hidden ones' widths into the list's length, which a horizontal scroll bar then
    // shows (and the size column slides out of view).
    filesView_->setColumnHidden(Column::kTargetDir, true);
    filesView_->setColumnHidden(Column::kSubDir, true);
    filesView_->setTextElideMode(Qt::ElideMiddle);
    filesView_->viewport()->installEventFilter(this);

    addButton_ = new QPushButton("&Add", this);
    addButton_->setObjectName("btnFilesAdd");
    addButton_->setEnabled(false);
    deleteButton_ = new QPushButton("&Delete", this);
    deleteButton_->setObjectName("btnFilesDelete");
    deleteButton_->setEnabled(false);
}

// File name, file, size and target.
void UpdateFilesPage::AddEntryRows(QGridLayout* grid)
{
    grid->addWidget(NewLabel("Label3", "File Name:", this), 0, 0);
    grid->addWidget(fileName_, 0, 1, 1, 4);
    grid->addWidget(NewLabel("Label4", "File:", this), 1, 0);
    QHBoxLayout* fileRow = NewRow();
    fileRow->addWidget(fileEdit_, 1);
    fileRow->addWidget(fileBrowse_);
    grid->addLayout(fileRow, 1, 1, 1, 4);
    grid->addWidget(NewLabel("lFileSize", "File Size:", this), 2, 0);
    QHBoxLayout* sizeRow = NewRow();
    sizeRow->addWidget(sizeEdit_);
    sizeRow->addWidget(NewLabel("Label20", "bytes", this));
    sizeRow->addSpacing(12);
    sizeRow->addWidget(sizeFromFile_);
    sizeRow->addStretch(1);
    grid->addLayout(sizeRow, 2, 1, 1, 4);
    grid->addWidget(targetLabel_, 3, 0);
    QHBoxLayout* targetRow = NewRow();
    targetRow->addWidget(targetList_);
    targetRow->addWidget(targetSlash_);
    targetRow->addWidget(subDirEdit_, 1);
    grid->addLayout(targetRow, 3, 1, 1, 4);
}

// The list, with Add and Delete beside it.
void UpdateFilesPage::AddListRow(QGridLayout* grid)
{
    grid->addWidget(NewLabel("Label17", "Files:", this), 4, 0, Qt::AlignTop);
    grid->addWidget(filesView_, 4, 1, 1, 3);
    auto* listButtons = new QVBoxLayout;
    listButtons->setSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
    listButtons->addWidget(addButton_);
    listButtons->addWidget(deleteButton_);
    listButtons->addStretch(1);
    grid->addLayout(listButtons, 4, 4);
}

void UpdateFilesPage::LayOut()
{
    QGridLayout* grid = NewPageGrid(this);
    AddEntryRows(grid);
    AddListRow(grid);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(4, 1);
}

void UpdateFilesPage::Connect()
{
    fileEdit_->installEventFilter(this);
    connect(fileBrowse_, &QPushButton::clicked, this, &UpdateFilesPage::PickServerFile);
    connect(sizeFromFile_, &QPushButton::clicked, this, &UpdateFilesPage::SizeFromLocalFile);
    connect(fileEdit_, &QLineEdit::textChanged, this, &UpdateFilesPage::ApplyFileTextRule);
    connect(addButton_, &QPushButton::clicked, this, &UpdateFilesPage::AddClicked);
    connect(deleteButton_, &QPushButton::clicked, this, &UpdateFilesPage::DeleteClicked);
    connect(filesView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &UpdateFilesPage::ApplyListRule);
}

void UpdateFilesPage::Reset()
{
    targetList_->setCurrentIndex(0);
    fileEdit_->clear();
    subDirEdit_->clear();
    model_.Clear();
    ApplyListRule();
    fileBrowse_->hide();
}

void UpdateFilesPage::Load(const TServerFiles& files)
{
    model_.Clear();
    for (int i = 0; i < files.Count(); ++i)
        model_.Append(files.Item(i), true);
    ApplyListRule();
}

void UpdateFilesPage::Fill(TServerFiles& files) const
{
    files.Clear();
    for (int i = 0; i < model_.Files().Count(); ++i)
        files.Add().CopyFrom(model_.Files().Item(i));
}

void UpdateFilesPage::SetFileName(const QString& name) { fileName_->setText(name); }

void UpdateFilesPage::FocusFirst()
{
    fileEdit_->setFocus();
    fileEdit_->selectAll();
}

std::vector<std::string> UpdateFilesPage::FileNames() const
{
    std::vector<std::string> names;
    for (int i = 0; i < model_.Files().Count(); ++i)
        names.push_back(model_.Files().Item(i).FileName);
    return names;
}

void UpdateFilesPage::SetRedirect(bool redirect)
{
    for (QWidget* target : {static_cast<QWidget*>(targetLabel_), static_cast<QWidget*>(targetSlash_),
                            static_cast<QWidget*>(targetList_), static_cast<QWidget*>(subDirEdit_)})
        target->setEnabled(!redirect);
}

void UpdateFilesPage::SetServerFolderBrowsable(bool browsable) { fileBrowse_->setVisible(browsable); }

bool UpdateFilesPage::eventFilter(QObject* watched, QEvent* event)
{
    // Return in the file field adds the file.
    if (watched == fileEdit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && addButton_->isEnabled()) {
            AddClicked();
            return true;
        }
    }
    if (watched == filesView_->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    return QWidget::eventFilter(watched, event);
}

// The size as wide as its texts; then the file name, as wide as its longest name while the
// target keeps room for its caption; the target takes what is left. A long target so never
// squeezes the names, which are what the publisher reads the list for.
void UpdateFilesPage::FitColumns()
{
    QHeaderView* header = filesView_->header();
    // As wide as the column's texts and its caption.
    const auto wanted = [&](int column) {
        filesView_->resizeColumnToContents(column);
        return filesView_->columnWidth(column);
    };
    const int spare = filesView_->viewport()->width() - wanted(Column::kSize);
    const int targetLeast = header->sectionSizeHint(Column::kTarget);
    const int file =
        std::max(std::min(wanted(Column::kFile), spare - targetLeast), header->sectionSizeHint(Column::kFile));
    const int target = std::max(std::min(wanted(Column::kTarget), spare - file), targetLeast);
    header->resizeSection(Column::kSize, wanted(Column::kSize));
    header->resizeSection(Column::kTarget, target);
    // Room left over goes to the file name.
    header->resizeSection(Column::kFile, std::max(file, spare - target));
}

void UpdateFilesPage::ApplyFileTextRule() { addButton_->setEnabled(!fileEdit_->text().trimmed().isEmpty()); }

// Delete takes the selected row: with none selected (as after loading) it is off.
void UpdateFilesPage::ApplyListRule()
{
    deleteButton_->setEnabled(SelectedRow() >= 0);
    FitColumns();
}

int UpdateFilesPage::SelectedRow() const
{
    const QModelIndexList selected = filesView_->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

void UpdateFilesPage::SelectRow(int row) { filesView_->setCurrentIndex(model_.index(row, Column::kFile)); }

// Reads the length with open(2) and fstat(2) rather than a Qt or standard-library call: a FIFO
// must be refused without blocking on it, which only O_NONBLOCK gives.
std::int64_t UpdateFilesPage::FileSizeOf(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular ? static_cast<std::int64_t>(info.st_size) : -1;
}

void UpdateFilesPage::PickServerFile()
{
    const std::string folder = location_.ServerPath();
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        Refuse(prompter_,
               "Directory \"" + folder + "\" does not exist.\r\nReturn to previous page and correct directory path.");
        return;
    }
    const auto chosen = prompter_.OpenFile("Open", folder, kFileFilter);
    if (!chosen)
        return;
    // An exact, case-sensitive prefix: a file from any other folder is refused.
    if (chosen->compare(0, folder.size(), folder) != 0) {
        Refuse(prompter_, "Directory changed. Expecting: \"" + folder + "\"");
        return;
    }
    fileEdit_->setText(Q(chosen->substr(folder.size())));
    sizeEdit_->setText(QString::number(FileSizeOf(*chosen)));
}

// Starts where the update's files are on this computer when the location page names that
// folder, and offers every file: an update is made of files of any kind.
void UpdateFilesPage::SizeFromLocalFile()
{
    const std::string local = location_.Redirect() ? std::string() : location_.LocalFolder();
    std::error_code error;
    const std::string start = !local.empty() && std::filesystem::is_directory(local, error) ? local : platform::AppDir();
    const auto chosen = prompter_.OpenFile("Open", start, "All Files (*)");
    sizeEdit_->setText(chosen ? QString::number(FileSizeOf(*chosen)) : QString("0"));
}

void UpdateFilesPage::AddClicked()
{
    const bool redirect = location_.Redirect();
    std::int64_t size = 0;
    if (!redirect) {
        const QString sizeText = sizeEdit_->text().trimmed();
        bool number = true;
        if (!sizeText.isEmpty() && sizeText != "-" && sizeText != "+")
            size = sizeText.toLongLong(&number);
        if (!number || size > INT32_MAX || size < INT32_MIN) {
            Refuse(prompter_, "The file size " + sizeText.toStdString() +
                   " does not fit into a server information file, which holds sizes of at most 2147483647 "
                   "bytes. Split the file into smaller ones.");
            return;
        }
    }

    // The file is named relative to the server path: that path when it was typed along, and any
    // leading separator, come off.
    std::string name = platform::ToNativeSeparators(fileEdit_->text().toStdString());
    const std::string folder = location_.ServerPath();
    if (!folder.empty() && name.compare(0, folder.size(), folder) == 0)
        name.erase(0, folder.size());
    const std::size_t first = name.find_first_not_of('/');
    name.erase(0, first == std::string::npos ? name.size() : first);

    TServerFile file;
    file.FileName = name;
    if (!redirect) {
        file.TargetDir = static_cast<TvlTargetDir>(targetList_->currentIndex());
        file.SubDir = platform::ToNativeSeparators(subDirEdit_->text().toStdString());
        file.FileSize = static_cast<std::int32_t>(size);
    }
    model_.Append(file, !redirect);
    if (!filesView_->currentIndex().isValid())
        SelectRow(0);
    ApplyListRule();
    emit fileAdded();

    fileEdit_->clear();
    sizeEdit_->setText("0");
    targetList_->setCurrentIndex(0);
    subDirEdit_->clear();
    fileEdit_->setFocus();
}

void UpdateFilesPage::DeleteClicked()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    model_.Remove(row);
    ApplyListRule();
    if (model_.rowCount() > 0) {
        SelectRow(row > 0 ? row - 1 : 0);
        filesView_->setFocus();
    } else {
        emit emptied();
    }
}

}  // namespace vellum::dialogs::sfiles
