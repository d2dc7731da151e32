// The start-up bench's yardstick: a program that links only Qt Widgets and shows one label in a
// window of the manager's size, ending at its first paint as the manager's bench build does.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "bench/manager/FirstPaint.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(656, 470);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new QLabel("Start a new project, or open an existing project."));
    vellum::bench::ExitAtFirstPaint(window);
    window.show();
    return app.exec();
}
