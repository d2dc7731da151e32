# Tests of the update component, its job and the installation. The cases that need no widgets run
# in every build, the build without the Qt programs included: there the component has no view, as
# in a program without a display. Where the Qt programs are built, the same cases run with the
# wizard as the component's view (VELLUM_TEST_WIZARD), joined by those that look at the wizard
# (the tests of the wizard's own widgets are in tests/wizard).
set(update_test_dir ${CMAKE_CURRENT_SOURCE_DIR})
vellum_add_test(engine_tests
  SOURCES
    ${update_test_dir}/CheckOutcomeTest.cpp
    ${update_test_dir}/ComponentTest.cpp
    ${update_test_dir}/ConnectionsTest.cpp
    ${update_test_dir}/EngineFixture.cpp
    ${update_test_dir}/EngineRegistryTest.cpp
    ${update_test_dir}/FormatTest.cpp
    ${update_test_dir}/HandedOverTest.cpp
    ${update_test_dir}/InstallPlanTest.cpp
    ${update_test_dir}/LocalFilesTest.cpp
    ${update_test_dir}/MessagesTest.cpp
    ${update_test_dir}/RefusedUpdateTest.cpp
    ${update_test_dir}/RolloutTest.cpp
    ${update_test_dir}/ScheduleTest.cpp
    ${update_test_dir}/SignedCheckTest.cpp
    ${update_test_dir}/TransferBufferTest.cpp
    ${update_test_dir}/VersionRecordTest.cpp
  LIBS vellum_engine vellum_sign vellum_test_servers)
vellum_embed_payload(engine_tests NAME VLEXE TYPE EXE FILE "${update_test_dir}/data/fake-updater.sh")

# The engine links no Qt: the check of cmake/Links.cmake passes for a core like it and stops a
# configuration whose core links any Qt library, directly or through another library.
add_test(NAME engine_links_no_qt
         COMMAND ${CMAKE_COMMAND} -DLINKS_MODULE=${PROJECT_SOURCE_DIR}/cmake/Links.cmake
                 -DPROBE_DIR=${update_test_dir}/layering -P ${update_test_dir}/layering/RunProbes.cmake)

if(NOT VELLUM_BUILD_GUI)
  return()
endif()
vellum_add_test(engine_tests
  SOURCES
    ${update_test_dir}/CheckTest.cpp
    ${update_test_dir}/JobTest.cpp
    ${update_test_dir}/QtEngineHostTest.cpp
    ${update_test_dir}/TimerTest.cpp
  LIBS vellum_wizard)
target_compile_definitions(engine_tests PRIVATE VELLUM_TEST_WIZARD)

# The host programs of the end-to-end tests, both carrying the updater: TtqVellum with the wizard
# in a small window, and TtqVellum in hidden mode in a program that links the engine and the Qt
# event loop only.
# The updater's path is spelled out: this CMake does not expand generator expressions in the
# payload's object dependencies.
add_executable(vellum-test-host ${update_test_dir}/host/HostMain.cpp ${update_test_dir}/host/HostSupport.cpp)
target_link_libraries(vellum-test-host PRIVATE vellum_wizard)
vellum_embed_payload(vellum-test-host NAME VLEXE TYPE EXE
                     FILE "${PROJECT_BINARY_DIR}/updater/vellum-updater" DEPENDS vellum-updater)

add_executable(vellum-test-hidden-host ${update_test_dir}/host/HiddenHostMain.cpp ${update_test_dir}/host/HostSupport.cpp)
target_link_libraries(vellum-test-hidden-host PRIVATE vellum_qthost)
vellum_embed_payload(vellum-test-hidden-host NAME VLEXE TYPE EXE
                     FILE "${PROJECT_BINARY_DIR}/updater/vellum-updater" DEPENDS vellum-updater)

vellum_add_test(engine_tests
  SOURCES ${update_test_dir}/SelfUpdateTest.cpp
  TIMEOUT 120)
target_compile_definitions(engine_tests PRIVATE VELLUM_TEST_HOST="$<TARGET_FILE:vellum-test-host>"
                                                           VELLUM_TEST_HIDDEN_HOST="$<TARGET_FILE:vellum-test-hidden-host>")
add_dependencies(engine_tests vellum-test-host vellum-test-hidden-host)
