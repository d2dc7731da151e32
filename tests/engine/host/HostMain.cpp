// A small host application built on TtqVellum with the wizard, for the end-to-end tests of the
// update engine. Configured through the environment (see HostSupport.h), and besides:
//   VLHOST_CANCEL    "1": press Cancel as soon as the wizard shows a transfer's progress
//   VLHOST_SNAPSHOT  a PNG file: the wizard is grabbed into it once a transfer is under way
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "HostSupport.h"
#include "wizard/Wizard.h"

using namespace vellum;
using namespace vellum::testhost;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool relaunched = argc > 1 && std::string(argv[1]) == "--relaunched";
    HostPrompter prompter;

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vellum Test Host - Document1"));
    window.show();

    TtqVellum engine;
    engine.SetPrompter(prompter);
    UseWizard(engine, &window);
    Configure(engine, relaunched);
    if (!Env("VLHOST_SNAPSHOT").empty()) {
        auto* snapper = new QTimer(&app);
        QObject::connect(snapper, &QTimer::timeout, [&engine, snapper] {
            TfmWizard* wizard = ExistingWizardOf(engine);
            if (wizard && wizard->isVisible() &&
                wizard->ProgressCurrentFile->value() > wizard->ProgressCurrentFile->maximum() / 3) {
                wizard->grab().save(QString::fromStdString(Env("VLHOST_SNAPSHOT")));
                snapper->stop();
            }
        });
        snapper->start(20);
    }
    if (Env("VLHOST_CANCEL") == "1") {
        auto* presser = new QTimer(&app);
        QObject::connect(presser, &QTimer::timeout, [&engine] {
            TfmWizard* wizard = ExistingWizardOf(engine);
            if (wizard && wizard->isVisible() &&
                wizard->lblDownloadFile->text().startsWith(QStringLiteral("Downloading")))
                wizard->CancelBtn->click();
        });
        presser->start(5);
    }

    CheckThenQuit(engine, relaunched);
    const int rc = app.exec();
    Finish(engine, relaunched);
    return rc;
}
