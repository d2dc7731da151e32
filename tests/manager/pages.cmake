# Tests of the manager's pages and their help bubbles.
if(NOT VELLUM_BUILD_GUI)
  return()
endif()
find_package(Qt6 REQUIRED COMPONENTS Test)
vellum_add_test(manager_tests
  SOURCES
    pages/AgentPageTest.cpp
    pages/HelpTextsTest.cpp
    pages/InstructionsTest.cpp
    pages/MessagesPageTest.cpp
    pages/OptionsPagesTest.cpp
    pages/PageLayoutTest.cpp
    pages/ProductPageTest.cpp
    pages/RolloutPanelTest.cpp
    pages/SchedulePageTest.cpp
    pages/ServerFilesPageTest.cpp
  LIBS vellum_pages vellum_dialogs vellum_deploy vellum_sign vellum_model Qt6::Test)
