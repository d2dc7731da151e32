/*
 * Shows a tray icon with a stock reload image and the given tooltip; the returned object owns it,
 * and the icon lasts as long as that object.
 */
#include "TrayIcon.h"

#include <QApplication>
#include <QStyle>
#include <QSystemTrayIcon>

namespace vellum::agent {

std::unique_ptr<QObject> ShowTrayIcon(const std::string& tip)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return nullptr;
    auto icon = std::make_unique<QSystemTrayIcon>(QApplication::style()->standardIcon(QStyle::SP_BrowserReload));
    icon->setToolTip(QString::fromStdString(tip));
    icon->show();
    return icon;
}

}  // namespace vellum::agent
