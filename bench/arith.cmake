# The extended format, software beside hardware, on the series loops' operations.
# Run with: cmake --build --preset bench --target bench_extended && build/bench/bench/bench_extended
add_executable(bench_extended ${CMAKE_CURRENT_LIST_DIR}/bench_extended.cpp)
target_link_libraries(bench_extended PRIVATE series_arith benchmark::benchmark benchmark::benchmark_main)
