/*
 * Puts the Prompter's dialogs on Qt widgets. Message maps a kind and a button set onto a
 * QMessageBox's icon and buttons, then maps the pressed button back to a MsgResult. OpenFile,
 * SaveFile and ChooseFolder each configure a QFileDialog for their mode and hand it to
 * RunFileDialog, which runs it modally and returns the first chosen path or nothing. AskLogin
 * builds a small form dialog of its own. Every dialog gets its parent from Owner(), so a
 * QtPrompter made without a parent follows whichever window is active at the moment it asks.
 */
#include "platform/gui/QtPrompter.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace vellum::platform {
namespace {

// Converts a std::string to a QString, reading the bytes as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The switch names every MsgButtons value. The return after it is reached only for a value outside
// the enumeration, which then gets a plain Ok box.
QMessageBox::StandardButtons ButtonsOf(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return QMessageBox::Ok;
    case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// An empty path from the dialog means nothing was chosen, so the caller never receives an empty
// string.
std::optional<std::string> PathOrNothing(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

// Shows a file dialog: the platform's own (the desktop portal's or GTK's) where its platform
// theme offers one, else Qt's. Qt's opens at its default size with fixed column widths that cut
// the size, type and date; it is built only when no native dialog is used, so it is looked for
// once the dialog runs, then made large enough for its columns and centred again.
std::optional<std::string> RunFileDialog(QFileDialog& dialog)
{
    // A zero-delay single shot runs once exec() has started the dialog's event loop. Only then is
    // the dialog shown and, when it is Qt's own, its tree view built. For a native dialog
    // findChild finds no tree view, and nothing is changed.
    QTimer::singleShot(0, &dialog, [&dialog] {
        auto* list = dialog.findChild<QTreeView*>();
        if (!list)
            return;
        QHeaderView* header = list->header();
        // Stretching column 0 and sizing the others to their contents keeps the size, type and
        // date columns readable, with the name column taking the remaining width.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        const QFontMetrics metrics = dialog.fontMetrics();
        // The size is raised and never lowered. For example, an average character width of 7 px
        // and a line spacing of 17 px give at least 784 × 544 px.
        dialog.resize(std::max(dialog.width(), 112 * metrics.averageCharWidth()),
                      std::max(dialog.height(), 32 * metrics.lineSpacing()));
        const QWidget* owner = dialog.parentWidget();
        // The dialog is centred on its owner's top-level window. Without an owner the target is
        // its own current centre, so it stays where it is after growing.
        const QPoint centre = owner ? owner->window()->geometry().center() : dialog.geometry().center();
        dialog.move(centre - dialog.rect().center());
    });
    // A cancelled dialog and an accepted one with no selection both give nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return PathOrNothing(dialog.selectedFiles().constFirst());
}

// A box that offers a choice asks a question, whatever kind its caller gave it.
QMessageBox::Icon IconOf(MsgKind kind, MsgButtons buttons)
{
    // Every button set other than Ok offers a choice, so it overrides the kind.
    if (buttons != MsgButtons::Ok)
        return QMessageBox::Question;
    switch (kind) {
    case MsgKind::Plain:
    case MsgKind::Information: return QMessageBox::Information;
    case MsgKind::Warning: return QMessageBox::Warning;
    case MsgKind::Error: return QMessageBox::Critical;
    case MsgKind::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::Information;
}

}  // namespace

// The explicit parent wins. Otherwise the active window is read at each call, not when the
// prompter is constructed.
QWidget* QtPrompter::Owner() const { return parent_ ? parent_ : QApplication::activeWindow(); }

MsgResult QtPrompter::Message(MsgKind kind, const std::string& title, const std::string& text,
                              MsgButtons buttons)
{
    QApplication::beep();
    QMessageBox box(IconOf(kind, buttons), Q(title), Q(text), ButtonsOf(buttons), Owner());
    switch (box.exec()) {
    case QMessageBox::Ok: return MsgResult::Ok;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    // Any other exec() result, such as a box closed without pressing a button, counts as Cancel. A
    // Yes/No box has no Cancel to report, so it counts as No.
    default: return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
    }
}

std::optional<std::string> QtPrompter::OpenFile(const std::string& title, const std::string& startDir,
                                                const std::string& filter)
{
    QFileDialog dialog(Owner(), Q(title), Q(startDir), Q(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile lets the dialog accept only a file that exists.
    dialog.setFileMode(QFileDialog::ExistingFile);
    return RunFileDialog(dialog);
}

std::optional<std::string> QtPrompter::SaveFile(const std::string& title, const std::string& startPath,
                                                const std::string& filter)
{
    QFileDialog dialog(Owner(), Q(title), Q(startPath), Q(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile also accepts a name that does not exist yet, as a save needs.
    dialog.setFileMode(QFileDialog::AnyFile);
    return RunFileDialog(dialog);
}

std::optional<std::string> QtPrompter::ChooseFolder(const std::string& title, const std::string& startDir)
{
    QFileDialog dialog(Owner(), Q(title), Q(startDir));
    dialog.setFileMode(QFileDialog::Directory);
    // ShowDirsOnly hides files, so only folders can be picked.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return RunFileDialog(dialog);
}

std::optional<Login> QtPrompter::AskLogin(const std::string& title, const std::string& resource)
{
    QDialog dlg(Owner());
    dlg.setWindowTitle(Q(title));
    // The layout and every widget are children of dlg and are destroyed with it when the function
    // returns.
    auto* form = new QFormLayout(&dlg);
    auto* user = new QLineEdit(&dlg);
    auto* password = new QLineEdit(&dlg);
    password->setEchoMode(QLineEdit::Password);
    // The resource is shown in a line edit of its own, above the two fields the user fills in.
    form->addRow(QObject::tr("Resource:"), new QLineEdit(Q(resource), &dlg));
    form->addRow(QObject::tr("User name:"), user);
    form->addRow(QObject::tr("Password:"), password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // The texts are read inside the return statement, while dlg and its line edits still exist.
    return Login{user->text().toStdString(), password->text().toStdString()};
}

}  // namespace vellum::platform
