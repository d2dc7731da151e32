/*
 * Places and prepares the entry dialogs. CentreOnScreen aligns the dialog's current size in the
 * work area of its screen, or of the primary screen when the widget has none yet. ShowFocus sets
 * the attribute that makes focus frames draw.
 */
#include "dialogs/DialogPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace vellum::dialogs {

void CentreOnScreen(QWidget* dialog)
{
    const QScreen* screen = dialog->screen() ? dialog->screen() : QApplication::primaryScreen();
    dialog->setGeometry(
        QStyle::alignedRect(dialog->layoutDirection(), Qt::AlignCenter, dialog->size(), screen->availableGeometry()));
}

void ShowFocus(QWidget* dialog) { dialog->setAttribute(Qt::WA_KeyboardFocusChange); }

}  // namespace vellum::dialogs
