# The update engine's figures: a check against curl, and a full self-update through the updater.
# The test host comes from the engine's tests, which build it whenever the Qt programs are built.
if(VELLUM_BUILD_GUI)
  add_executable(vellum-bench-update ${CMAKE_CURRENT_LIST_DIR}/update/UpdateBench.cpp)
  target_link_libraries(vellum-bench-update PRIVATE vellum_wizard vellum_test_servers)
  target_compile_definitions(vellum-bench-update PRIVATE VELLUM_TEST_HOST="$<TARGET_FILE:vellum-test-host>")
  add_dependencies(vellum-bench-update vellum-test-host)
endif()
