# tools_bench: vlstream sign and check-deployment, whole processes, against openssl and curl.
add_executable(tools_bench ${CMAKE_CURRENT_LIST_DIR}/tools/ToolsBench.cpp)
target_link_libraries(tools_bench PRIVATE vellum_deploy vellum_platform vellum_model vellum_test_servers)
target_compile_definitions(tools_bench PRIVATE VELLUM_VLSTREAM="$<TARGET_FILE:vlstream>")
add_dependencies(tools_bench vlstream)
