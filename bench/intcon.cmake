# The integer programs' write path: a one-character write statement into the
# byte stream and into the screen model, next to putc_unlocked into stdio.
add_executable(bench_intcon_write ${CMAKE_CURRENT_LIST_DIR}/bench_write.cpp)
target_link_libraries(bench_intcon_write PRIVATE intcon benchmark::benchmark benchmark::benchmark_main)
