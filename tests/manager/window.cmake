# The main window, its navigation and the project files, driven offscreen.
if(NOT VELLUM_BUILD_GUI)
  return()
endif()
find_package(Qt6 REQUIRED COMPONENTS Test)
vellum_add_test(manager_tests
  SOURCES
    window/CloseQuestionTest.cpp
    window/FreshUserTest.cpp
    window/KeyboardTest.cpp
    window/NavigationTest.cpp
    window/ProjectTest.cpp
    window/ServerPagesTest.cpp
    window/SigningTest.cpp
  LIBS vellum_manager_lib vellum_deploy vellum_sign vellum_platform_gui Qt6::Test
  TIMEOUT 60
)
target_include_directories(manager_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/window)
vellum_embed_payload(manager_tests NAME VL TYPE EXE FILE "${VELLUM_AGENT_FILE}" DEPENDS vellum-agent)
# The new-user test reads what it saved back with the stream tool.
add_dependencies(manager_tests vlstream)

# The publisher's whole path: what the manager writes, placed on nginx, updates a test host of
# the engine (tests/engine) through the real updater.
# A save writes the agent beside the client configuration (the payload embedded above).
vellum_add_test(manager_tests
  SOURCES window/PublishTest.cpp
  LIBS vellum_manager_lib vellum_test_servers Qt6::Test
  TIMEOUT 120
)
target_compile_definitions(manager_tests PRIVATE VELLUM_TEST_HOST="$<TARGET_FILE:vellum-test-host>")
add_dependencies(manager_tests vellum-test-host)

# The Deployment Check window against slow servers: progress, rows as they finish, Cancel.
vellum_add_test(manager_tests
  SOURCES window/DeploymentWindowTest.cpp
  LIBS vellum_pages vellum_deploy vellum_test_servers Qt6::Test
  TIMEOUT 60
)
