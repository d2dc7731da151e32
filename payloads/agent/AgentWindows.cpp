// The library of the agent's windows (see AgentWindows.h): the only part of vl.exe that links Qt
// Widgets and Qt Gui. vl.exe writes it out and loads it when a window may be shown.
#include "AgentWindows.h"

#include <QApplication>
#include <QGuiApplication>

#include "TrayIcon.h"
#include "wizard/Wizard.h"
#include "platform/gui/QtPrompter.h"

namespace vellum::agent {
namespace {

class QtWindows final : public AgentWindows {
public:
    QtWindows(int& argc, char** argv) : app_(argc, argv) {}

    bool CanShow() const override { return QGuiApplication::platformName() != QStringLiteral("minimal"); }
    std::unique_ptr<platform::Prompter> MakePrompter() override { return std::make_unique<platform::QtPrompter>(); }
    std::unique_ptr<UpdateView> MakeWizard(UpdateJob& job) override { return std::make_unique<TfmWizard>(job); }
    std::unique_ptr<QObject> ShowTrayIcon(const std::string& tip) override { return agent::ShowTrayIcon(tip); }

private:
    QApplication app_;
};

}  // namespace
}  // namespace vellum::agent

extern "C" __attribute__((visibility("default"))) vellum::agent::AgentWindows* vellum_agent_open_windows(int& argc,
                                                                                                     char** argv)
{
    return new vellum::agent::QtWindows(argc, argv);
}
