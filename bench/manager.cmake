# manager_startup_bench: the manager's start-up to its first shown window, against a bare Qt window.
if(VELLUM_BUILD_GUI)
  add_executable(manager_startup_bench ${CMAKE_CURRENT_LIST_DIR}/manager/StartupBench.cpp)
  target_link_libraries(manager_startup_bench PRIVATE vellum_manager_lib vellum_platform_gui)
  vellum_embed_payload(manager_startup_bench NAME VL TYPE EXE FILE "${VELLUM_AGENT_FILE}" DEPENDS vellum-agent)
endif()
