# agent_bench: a run of the client agent that finds no update against curl fetching the same server
# information file, and the agent's resident memory.
if(VELLUM_BUILD_GUI)
  add_executable(agent_bench ${CMAKE_CURRENT_LIST_DIR}/agent/AgentBench.cpp)
  target_link_libraries(agent_bench PRIVATE vellum_model vellum_platform vellum_test_servers)
  target_compile_definitions(agent_bench PRIVATE VELLUM_AGENT="${VELLUM_AGENT_FILE}")
  add_dependencies(agent_bench vellum-agent)
endif()
