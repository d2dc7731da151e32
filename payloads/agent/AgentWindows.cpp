// The library of the agent's windows (see AgentWindows.h): the only part of vl.exe that links Qt
// Widgets and Qt Gui. vl.exe writes it out and loads it when a window may be shown.
#include "AgentWindows.h"

#include <QApplication>
#include <QGuiApplication>

#include "TrayIcon.h"
#include "qthost/QtEngineHost.h"
#include "wizard/Wizard.h"
#include "platform/gui/QtPrompter.h"

namespace vellum::agent {
namespace {

class ShownObject final : public Shown {
public:
    explicit ShownObject(std::unique_ptr<QObject> object) : object_(std::move(object)) {}

private:
    std::unique_ptr<QObject> object_;
};

class QtWindows final : public AgentWindows {
public:
    QtWindows(int& argc, char** argv) : app_(argc, argv) { QCoreApplication::setApplicationName(QStringLiteral("vl")); }

    bool CanShow() const override { return QGuiApplication::platformName() != QStringLiteral("minimal"); }
    std::unique_ptr<platform::Prompter> MakePrompter() override { return std::make_unique<platform::QtPrompter>(); }
    std::unique_ptr<UpdateView> MakeWizard(UpdateJob& job) override { return std::make_unique<TfmWizard>(job); }
    void LendEventLoop(TtqVellum& component) override { UseQtEventLoop(component); }
    std::unique_ptr<Shown> ShowTrayIcon(const std::string& tip) override
    {
        std::unique_ptr<QObject> icon = agent::ShowTrayIcon(tip);
        return icon ? std::make_unique<ShownObject>(std::move(icon)) : nullptr;
    }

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
