# The integer programs' write path: a one-character write statement into the
# byte stream and into the screen model, next to putc_unlocked into stdio.
add_executable(bench_intcon_write ${CMAKE_CURRENT_LIST_DIR}/bench_write.cpp)
target_link_libraries(bench_intcon_write PRIVATE intcon benchmark::benchmark benchmark::benchmark_main)

# startri's tallest triangle as a whole process, into a pipe, in a tmux pane
# and from that pane into /dev/null, beside a plain putchar_unlocked port.
# Run with: cmake --build --preset bench --target bench_startri
add_executable(startri_plain ${CMAKE_CURRENT_LIST_DIR}/startri_plain.cpp)
target_link_libraries(startri_plain PRIVATE project_options)
add_executable(startri_plain_buffered ${CMAKE_CURRENT_LIST_DIR}/startri_plain.cpp)
target_compile_definitions(startri_plain_buffered PRIVATE PLAIN_BUFFER=65536)
target_link_libraries(startri_plain_buffered PRIVATE project_options)
add_custom_target(bench_startri
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/startri_bench.sh
          $<TARGET_FILE:startri> $<TARGET_FILE:startri_plain> $<TARGET_FILE:startri_plain_buffered>
  DEPENDS startri startri_plain startri_plain_buffered
  USES_TERMINAL
  VERBATIM)
