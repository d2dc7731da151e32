# The main window, its navigation and the project files, driven offscreen.
if(NOT VELLUM_BUILD_GUI)
  return()
endif()
find_package(Qt6 REQUIRED COMPONENTS Test)
vellum_add_test(manager_window_test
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
target_include_directories(manager_window_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/window)
vellum_embed_payload(manager_window_test NAME VL TYPE EXE FILE "${VELLUM_AGENT_FILE}" DEPENDS vellum-agent)
# The new-user test reads what it saved back with the stream tool.
add_dependencies(manager_window_test vlstream)

# The publisher's whole path: what the manager writes, placed on nginx, updates a test host of
# the engine (tests/engine/update) through the real updater.
vellum_add_test(manager_publish_test
  SOURCES window/PublishTest.cpp
  LIBS vellum_manager_lib vellum_test_servers Qt6::Test
  TIMEOUT 120
)
target_include_directories(manager_publish_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/window)
target_compile_definitions(manager_publish_test PRIVATE VELLUM_TEST_HOST="$<TARGET_FILE:vellum-test-host>")
# A save writes the agent beside the client configuration.
vellum_embed_payload(manager_publish_test NAME VL TYPE EXE FILE "${VELLUM_AGENT_FILE}" DEPENDS vellum-agent)
add_dependencies(manager_publish_test vellum-test-host)
add_dependencies(manager_publish_test vlstream)

# The Deployment Check window against slow servers: progress, rows as they finish, Cancel.
vellum_add_test(manager_deployment_test
  SOURCES window/DeploymentWindowTest.cpp
  LIBS vellum_pages vellum_deploy vellum_test_servers Qt6::Test
  TIMEOUT 60
)
