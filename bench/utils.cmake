# copy_bench: CopyFileWithProgress against cp on one large file, in pairs.
add_executable(copy_bench ${CMAKE_CURRENT_LIST_DIR}/utils/CopyBench.cpp)
target_link_libraries(copy_bench PRIVATE vellum_utils)
