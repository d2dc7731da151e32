# delta_bench: patches on real pairs (Debian's shared libraries of two versions, two builds of
# Vellum's own programs given on the command line, a 100 MiB pair): size against the compressed
# whole file, time to make and apply, memory to apply.
add_executable(delta_bench ${CMAKE_CURRENT_LIST_DIR}/delta/DeltaBench.cpp)
target_link_libraries(delta_bench PRIVATE vellum_delta_maker)
