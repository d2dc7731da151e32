#include "platform/gui/QtPrompter.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>

namespace vellum::platform {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QMessageBox::Icon IconOf(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Plain: return QMessageBox::NoIcon;
    case MsgKind::Information: return QMessageBox::Information;
    case MsgKind::Warning: return QMessageBox::Warning;
    case MsgKind::Error: return QMessageBox::Critical;
    case MsgKind::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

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

std::optional<std::string> PathOrNothing(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

}  // namespace

QWidget* QtPrompter::Owner() const { return parent_ ? parent_ : QApplication::activeWindow(); }

MsgResult QtPrompter::Message(MsgKind kind, const std::string& title, const std::string& text,
                              MsgButtons buttons)
{
    QApplication::beep();
    QMessageBox box(IconOf(kind), Q(title), Q(text), ButtonsOf(buttons), Owner());
    switch (box.exec()) {
    case QMessageBox::Ok: return MsgResult::Ok;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    default: return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
    }
}

std::optional<std::string> QtPrompter::OpenFile(const std::string& title, const std::string& startDir,
                                                const std::string& filter)
{
    return PathOrNothing(QFileDialog::getOpenFileName(Owner(), Q(title), Q(startDir), Q(filter)));
}

std::optional<std::string> QtPrompter::SaveFile(const std::string& title, const std::string& startPath,
                                                const std::string& filter)
{
    return PathOrNothing(QFileDialog::getSaveFileName(Owner(), Q(title), Q(startPath), Q(filter)));
}

std::optional<std::string> QtPrompter::ChooseFolder(const std::string& title, const std::string& startDir)
{
    return PathOrNothing(QFileDialog::getExistingDirectory(Owner(), Q(title), Q(startDir)));
}

std::optional<Login> QtPrompter::AskLogin(const std::string& title, const std::string& resource)
{
    QDialog dlg(Owner());
    dlg.setWindowTitle(Q(title));
    auto* form = new QFormLayout(&dlg);
    auto* user = new QLineEdit(&dlg);
    auto* password = new QLineEdit(&dlg);
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QObject::tr("Resource:"), new QLineEdit(Q(resource), &dlg));
    form->addRow(QObject::tr("User name:"), user);
    form->addRow(QObject::tr("Password:"), password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return Login{user->text().toStdString(), password->text().toStdString()};
}

}  // namespace vellum::platform
