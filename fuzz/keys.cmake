# Fuzz target for the key decoder. The decoder's sources are compiled into the
# target itself so that libFuzzer sees their coverage.
add_fuzz_target(fuzz_key_decoder
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_key_decoder.cpp
  ${PROJECT_SOURCE_DIR}/platform/core/key_decoder.cpp
  ${PROJECT_SOURCE_DIR}/platform/core/cp852.cpp)
target_link_libraries(fuzz_key_decoder PRIVATE project_options)
target_include_directories(fuzz_key_decoder PRIVATE ${PLATFORM_GENERATED_DIR})
add_dependencies(fuzz_key_decoder cp852_table)
