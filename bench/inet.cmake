# Transfer layer throughput against the curl tool (needs the test servers).
add_executable(vellum_bench_inet ${CMAKE_CURRENT_LIST_DIR}/inet/InetBench.cpp)
target_link_libraries(vellum_bench_inet PRIVATE vellum_inet vellum_test_servers)
