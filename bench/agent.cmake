# agent_bench: a run of the client agent that finds no update against curl fetching the same server
# information file, and the agent's resident memory.
# Also: the time from starting vl.exe to the product running against starting the product directly.
if(VELLUM_BUILD_GUI)
  add_executable(agent_bench_product ${CMAKE_CURRENT_LIST_DIR}/agent/BenchProduct.cpp)
  add_executable(agent_bench ${CMAKE_CURRENT_LIST_DIR}/agent/AgentBench.cpp)
  target_link_libraries(agent_bench PRIVATE vellum_model vellum_platform vellum_test_servers)
  target_compile_definitions(agent_bench PRIVATE VELLUM_AGENT="${VELLUM_AGENT_FILE}"
                             VELLUM_BENCH_PRODUCT="$<TARGET_FILE:agent_bench_product>")
  add_dependencies(agent_bench vellum-agent agent_bench_product)
endif()
# agent_update_bench: an agent update of 1, 100 and 1,000 small files, start to product running
# again, against a script (curl, sha256sum, mv). It runs the agent's build made for tests, which
# takes its answers from the environment, so it needs the agent's end-to-end tests in the build.
if(VELLUM_BUILD_GUI AND TARGET vellum-agent-test)
  add_executable(agent_update_bench ${CMAKE_CURRENT_LIST_DIR}/agent/UpdateFilesBench.cpp)
  target_link_libraries(agent_update_bench PRIVATE vellum_model vellum_platform vellum_sign vellum_test_servers)
  target_compile_definitions(agent_update_bench PRIVATE VELLUM_TEST_AGENT="$<TARGET_FILE:vellum-agent-test>"
                             VELLUM_BENCH_PRODUCT="$<TARGET_FILE:agent_bench_product>")
  add_dependencies(agent_update_bench vellum-agent-test agent_bench_product)
endif()
