# harmsum at its slowest accuracy, timed as a whole process on both extended
# arithmetic paths beside the series taken literally: a plain float port
# (the yardstick) and the x87's long double.
# Run with: cmake --build --preset bench --target bench_harmsum

# The literal loop, the yardstick, compiled as one would compile it: -O2.
add_executable(harmsum_literal ${CMAKE_CURRENT_LIST_DIR}/harmsum_literal.cpp)
target_link_libraries(harmsum_literal PRIVATE project_options)
target_compile_options(harmsum_literal PRIVATE -O2)

# harmsum once more, built on the software extended arithmetic.
set(series_dir ${PROJECT_SOURCE_DIR}/series)
add_library(bench_series_soft STATIC
  ${series_dir}/extended.cpp ${series_dir}/input.cpp ${series_dir}/decimal.cpp ${series_dir}/accuracy.cpp
  ${series_dir}/frame.cpp ${series_dir}/harmsum.cpp)
target_compile_definitions(bench_series_soft PUBLIC SERIES_SOFT_EXTENDED=1)
target_link_libraries(bench_series_soft PUBLIC platform_core project_options)
add_executable(harmsum_soft ${series_dir}/harmsum_main.cpp ${series_dir}/pisum.cpp)
target_link_libraries(harmsum_soft PRIVATE bench_series_soft platform_std_console)

add_custom_target(bench_harmsum
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/harmsum_bench.sh
          $<TARGET_FILE:harmsum> $<TARGET_FILE:harmsum_soft> $<TARGET_FILE:harmsum_literal>
  DEPENDS harmsum harmsum_soft harmsum_literal
  USES_TERMINAL
  VERBATIM)
