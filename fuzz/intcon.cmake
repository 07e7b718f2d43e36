# read_number on arbitrary keys. The console layer and the reader are built
# into the target itself so that libFuzzer's coverage guidance sees them.
add_fuzz_target(fuzz_read_number
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_read_number.cpp
  ${PROJECT_SOURCE_DIR}/intcon/console.cpp
  ${PROJECT_SOURCE_DIR}/intcon/screen_writer.cpp
  ${PROJECT_SOURCE_DIR}/intcon/io.cpp)
target_link_libraries(fuzz_read_number PRIVATE platform_core)
