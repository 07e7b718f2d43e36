# harmsum at its slowest accuracy, timed as a whole process on both extended
# arithmetic paths beside the series taken literally: a plain float port
# (the yardstick) and the x87's long double.
# Run with: cmake --build --preset bench --target bench_harmsum

# The literal loop, the yardstick, compiled as one would compile it: -O2.
add_executable(harmsum_literal ${CMAKE_CURRENT_LIST_DIR}/harmsum_literal.cpp)
target_link_libraries(harmsum_literal PRIVATE project_options)
target_compile_options(harmsum_literal PRIVATE -O2)

# harmsum once more, built on the software extended arithmetic.
add_library(bench_series_soft STATIC ${SERIES_ARITH_SOURCES} ${SERIES_COMMON_SOURCES} ${SERIES_PROGRAM_SOURCES})
target_compile_definitions(bench_series_soft PUBLIC SERIES_SOFT_EXTENDED=1)
target_link_libraries(bench_series_soft PUBLIC platform_core project_options)
add_executable(harmsum_soft ${PROJECT_SOURCE_DIR}/series/harmsum_main.cpp ${PROJECT_SOURCE_DIR}/series/harmsum_entry.cpp)
target_link_libraries(harmsum_soft PRIVATE bench_series_soft platform_std_console)

add_custom_target(bench_harmsum
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/harmsum_bench.sh
          $<TARGET_FILE:harmsum> $<TARGET_FILE:harmsum_soft> $<TARGET_FILE:harmsum_literal>
  DEPENDS harmsum harmsum_soft harmsum_literal
  USES_TERMINAL
  VERBATIM)
