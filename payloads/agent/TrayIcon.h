#pragma once
// The tray icon of a silent run: shows that the agent is at work while nothing else does.
#include <memory>
#include <string>

class QObject;

namespace vellum::agent {

// The icon with `tip` as its tooltip, shown until it is destroyed; nullptr when the desktop has
// no tray. Needs a QApplication.
std::unique_ptr<QObject> ShowTrayIcon(const std::string& tip);

}  // namespace vellum::agent
