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
    ${update_test_dir}/EngineRegistryTest.cpp
    ${update_test_dir}/FormatTest.cpp
    ${update_test_dir}/InstallPlanTest.cpp
    ${update_test_dir}/MessagesTest.cpp
    ${update_test_dir}/RefusedUpdateTest.cpp
    ${update_test_dir}/ScheduleTest.cpp
    ${update_test_dir}/TellLabelTest.cpp
    ${update_test_dir}/TimerTest.cpp
  LIBS vellum_engine)
vellum_embed_payload(engine_update_tests NAME VLEXE TYPE EXE FILE "${update_test_dir}/data/fake-updater.sh")

# The host program of the end-to-end tests: TtqVellum in a small window, carrying the updater.
if(TARGET vellum-updater)
  add_executable(vellum-test-host ${update_test_dir}/host/HostMain.cpp)
  target_link_libraries(vellum-test-host PRIVATE vellum_engine)
  # The updater's path is spelled out: this CMake does not expand generator expressions in the
  # payload's object dependencies.
  vellum_embed_payload(vellum-test-host NAME VLEXE TYPE EXE
                       FILE "${PROJECT_BINARY_DIR}/updater/vellum-updater" DEPENDS vellum-updater)

  vellum_add_test(engine_selfupdate_tests
    SOURCES ${update_test_dir}/SelfUpdateTest.cpp ${update_test_dir}/EngineFixture.cpp
    LIBS vellum_engine vellum_test_servers
    TIMEOUT 120)
  target_compile_definitions(engine_selfupdate_tests PRIVATE VELLUM_TEST_HOST="$<TARGET_FILE:vellum-test-host>")
  add_dependencies(engine_selfupdate_tests vellum-test-host)
endif()
