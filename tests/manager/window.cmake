# The main window, its navigation and the project files, driven offscreen.
if(NOT VELLUM_BUILD_GUI)
  return()
endif()
find_package(Qt6 REQUIRED COMPONENTS Test)
vellum_add_test(manager_window_test
  SOURCES
    window/FreshUserTest.cpp
    window/NavigationTest.cpp
    window/ProjectTest.cpp
    window/ServerPagesTest.cpp
  LIBS vellum_manager_lib Qt6::Test
  TIMEOUT 60
)
target_include_directories(manager_window_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/window)
vellum_embed_payload(manager_window_test NAME VL TYPE EXE FILE "${VELLUM_AGENT_FILE}" DEPENDS vellum-agent)
# The new-user test reads what it saved back with the stream tool.
add_dependencies(manager_window_test vlstream)
