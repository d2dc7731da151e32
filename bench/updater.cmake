# handover_bench: from the host's exit to the relaunched host, through the real updater.
add_executable(bench_updater_host ${CMAKE_CURRENT_LIST_DIR}/updater/BenchHost.cpp)
add_executable(handover_bench ${CMAKE_CURRENT_LIST_DIR}/updater/HandOverBench.cpp)
target_link_libraries(handover_bench PRIVATE vellum_platform)
target_compile_definitions(handover_bench PRIVATE
  VELLUM_UPDATER_EXE="$<TARGET_FILE:vellum-updater>"
  VELLUM_BENCH_HOST="$<TARGET_FILE:bench_updater_host>")
add_dependencies(handover_bench vellum-updater bench_updater_host)

# updater_scale_bench: the updater alone on 1,000 to 16,000 small files.
add_executable(updater_scale_bench ${CMAKE_CURRENT_LIST_DIR}/updater/ScaleBench.cpp)
target_compile_definitions(updater_scale_bench PRIVATE
  VELLUM_UPDATER_EXE="$<TARGET_FILE:vellum-updater>"
  VELLUM_BENCH_HOST="$<TARGET_FILE:bench_updater_host>")
add_dependencies(updater_scale_bench vellum-updater bench_updater_host)
