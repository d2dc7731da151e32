#pragma once
// The application object the engine's component needs (its timer), made once per test program.
#include <QCoreApplication>

namespace vellum::agent::test {

inline QCoreApplication& CoreApp()
{
    static int argc = 1;
    static char name[] = "agent_unit_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

}  // namespace vellum::agent::test
