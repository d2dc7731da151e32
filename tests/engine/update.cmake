# Tests of the update component, its wizard and the installation.
if(NOT VELLUM_BUILD_GUI)
  return()
endif()
set(update_test_dir ${CMAKE_CURRENT_LIST_DIR}/update)
vellum_add_test(engine_update_tests
  SOURCES
    ${update_test_dir}/CheckTest.cpp
    ${update_test_dir}/ComponentTest.cpp
    ${update_test_dir}/EngineFixture.cpp
    ${update_test_dir}/FormatTest.cpp
    ${update_test_dir}/InstallPlanTest.cpp
    ${update_test_dir}/MessagesTest.cpp
    ${update_test_dir}/ScheduleTest.cpp
    ${update_test_dir}/TellLabelTest.cpp
  LIBS vellum_engine)
