# sign_bench: the streaming SHA-256 against sha256sum, and what verifying adds to a self-update.
add_executable(sign_bench ${CMAKE_CURRENT_LIST_DIR}/sign/SignBench.cpp)
target_link_libraries(sign_bench PRIVATE vellum_sign)
